import { afterEach, describe, expect, it } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeCredentials } from "~/test/fakeCredentials";
import { installFakeStore, type StoreFiles } from "~/test/fakeStore";
import { createTokenStore } from "./TokenStore";

// A store of its own per case: the move runs once per store, as once per run of the program.
function setUp(
  disk: StoreFiles,
  keyring: string | null = null,
  options: { unreadable?: string[]; holdLoads?: boolean } = {},
) {
  const fake = installFakeBridge();
  const store = installFakeStore(fake, disk, options);
  const credentials = installFakeCredentials(fake, keyring);
  return { fake, store, credentials, TokenStore: createTokenStore() };
}

afterEach(() => installBridge(undefined));

describe("the token move from store.json", () => {
  it("moves a stored token into the credential storage once, then the key leaves the file", async () => {
    const { fake, credentials, store, TokenStore } = setUp({ "store.json": { token: "legacy", other: 1 } }, "older");
    expect(await TokenStore.get()).toBe("legacy");
    expect(store.disk["store.json"]).toEqual({ other: 1 });
    await TokenStore.set("next");
    await TokenStore.get();
    expect(fake.calls.filter((call) => call.cmd === "plugin:store|load")).toHaveLength(1);
    expect(credentials.stored).toBe("next");
  });

  it.each([
    ["no file", {}, undefined],
    ["an empty token", { "store.json": { token: "" } }, undefined],
    ["a token that is no text", { "store.json": { token: 42 } }, undefined],
    ["a file that does not parse", { "store.json": { token: "legacy" } }, ["store.json"]],
  ])("leaves %s alone", async (_, disk: StoreFiles, unreadable) => {
    const before = structuredClone(disk);
    const { fake, TokenStore } = setUp(disk, "kept", { unreadable });
    expect(await TokenStore.get()).toBe("kept");
    expect(disk).toEqual(before);
    expect(fake.calls.map((call) => call.cmd)).not.toContain("plugin:store|save");
  });

  it("keeps the file as it was when the set fails, and fails no operation of the run", async () => {
    const { fake, credentials, store, TokenStore } = setUp({ "store.json": { token: "legacy" } });
    credentials.failing.add("set");
    expect(await TokenStore.get()).toBeNull();
    expect(store.disk["store.json"]).toEqual({ token: "legacy" });
    expect(fake.calls.map((call) => call.cmd)).not.toContain("plugin:store|delete");
  });

  it("holds the token in the storage when only the save fails; the file still names it", async () => {
    const { fake, credentials, store, TokenStore } = setUp({ "store.json": { token: "legacy" } });
    fake.on("plugin:store|save", () => {
      throw "No space left on device";
    });
    expect(await TokenStore.get()).toBe("legacy");
    expect(credentials.stored).toBe("legacy");
    expect(store.disk["store.json"]).toEqual({ token: "legacy" });
  });

  it("makes operations asked during the move wait for it and keep their order", async () => {
    const { fake, store, TokenStore } = setUp({ "store.json": { token: "legacy" } }, null, { holdLoads: true });
    const got = TokenStore.get();
    const set = TokenStore.set("newer");
    const again = TokenStore.get();
    store.releaseLoads();
    expect(await Promise.all([got, set, again])).toEqual(["legacy", undefined, "newer"]);
    // The storage was asked nothing before the move had read the file, moved its token and saved it.
    expect(fake.calls.map((call) => call.cmd)).toEqual([
      "plugin:store|load",
      "plugin:store|get",
      "set_token",
      "plugin:store|delete",
      "plugin:store|save",
      "get_token",
      "set_token",
    ]);
    expect(fake.calls.filter((call) => call.cmd === "set_token").map((call) => call.args.token)).toEqual([
      "legacy",
      "newer",
    ]);
  });
});

describe("the token in memory", () => {
  it("shares one read among a burst, then answers from memory as set, rotate and delete replace it", async () => {
    const { fake, credentials, TokenStore } = setUp({}, "first");
    const reads = () => fake.calls.filter((call) => call.cmd === "get_token").length;
    const release = credentials.hold("get");
    const burst = [TokenStore.get(), TokenStore.get(), TokenStore.get()];
    release();
    expect(await Promise.all(burst)).toEqual(["first", "first", "first"]);
    expect(reads()).toBe(1);
    // Known now: a storage that would fail a read is not asked.
    credentials.failing.add("get");
    expect(await TokenStore.get()).toBe("first");
    await TokenStore.set("second");
    expect(await TokenStore.get()).toBe("second");
    await TokenStore.rotate("third", TokenStore.generation());
    expect(await TokenStore.get()).toBe("third");
    // The logout drops it, and a rotation begun before the logout brings nothing back.
    const before = TokenStore.generation();
    await TokenStore.delete();
    await TokenStore.rotate("late", before);
    await expect(TokenStore.get()).rejects.toBeDefined();
    credentials.failing.delete("get");
    expect(await TokenStore.get()).toBeNull();
    expect(reads()).toBe(3);
  });

  it("forgets the token when a write fails, and reads the storage again", async () => {
    const { fake, credentials, TokenStore } = setUp({}, "first");
    await TokenStore.get();
    credentials.failing.add("set");
    await expect(TokenStore.set("second")).rejects.toBeDefined();
    credentials.failing.delete("set");
    expect(await TokenStore.get()).toBe("first");
    expect(fake.calls.filter((call) => call.cmd === "get_token")).toHaveLength(2);
  });
});
