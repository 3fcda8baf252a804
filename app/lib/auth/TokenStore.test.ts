import { afterEach, describe, expect, it, vi } from "vitest";
import type { StoreFiles } from "~/test/fakeStore";

// Fresh modules per case: the move runs once per run.
async function setUp(
  disk: StoreFiles,
  keyring: string | null = null,
  options: { unreadable?: string[]; holdLoads?: boolean } = {},
) {
  vi.resetModules();
  const { installFakeBridge } = await import("~/test/fake");
  const { installFakeStore } = await import("~/test/fakeStore");
  const { installFakeCredentials } = await import("~/test/fakeCredentials");
  const fake = installFakeBridge();
  const store = installFakeStore(fake, disk, options);
  const credentials = installFakeCredentials(fake, keyring);
  const { TokenStore } = await import("./TokenStore");
  return { fake, store, credentials, TokenStore };
}

afterEach(async () => (await import("~/lib/shell/bridge")).installBridge(undefined));

describe("the token move from store.json", () => {
  it("moves a stored token into the credential storage once, then the key leaves the file", async () => {
    const { fake, credentials, store, TokenStore } = await setUp(
      { "store.json": { token: "legacy", other: 1 } },
      "older",
    );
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
    const { fake, TokenStore } = await setUp(disk, "kept", { unreadable });
    expect(await TokenStore.get()).toBe("kept");
    expect(disk).toEqual(before);
    expect(fake.calls.map((call) => call.cmd)).not.toContain("plugin:store|save");
  });

  it("keeps the file as it was when the set fails, and fails no operation of the run", async () => {
    const { fake, credentials, store, TokenStore } = await setUp({ "store.json": { token: "legacy" } });
    credentials.failing.add("set");
    expect(await TokenStore.get()).toBeNull();
    expect(store.disk["store.json"]).toEqual({ token: "legacy" });
    expect(fake.calls.map((call) => call.cmd)).not.toContain("plugin:store|delete");
  });

  it("holds the token in the storage when only the save fails; the file still names it", async () => {
    const { fake, credentials, store, TokenStore } = await setUp({ "store.json": { token: "legacy" } });
    fake.on("plugin:store|save", () => {
      throw "No space left on device";
    });
    expect(await TokenStore.get()).toBe("legacy");
    expect(credentials.stored).toBe("legacy");
    expect(store.disk["store.json"]).toEqual({ token: "legacy" });
  });

  it("makes operations asked during the move wait for it and keep their order", async () => {
    const { credentials, store, TokenStore } = await setUp({ "store.json": { token: "legacy" } }, null, {
      holdLoads: true,
    });
    const got = TokenStore.get();
    const set = TokenStore.set("newer");
    const again = TokenStore.get();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(credentials.stored).toBeNull();
    store.releaseLoads();
    expect(await Promise.all([got, set, again])).toEqual(["legacy", undefined, "newer"]);
  });
});

describe("the token in memory", () => {
  it("shares one read among a burst, then answers from memory as set, rotate and delete replace it", async () => {
    const { fake, credentials, TokenStore } = await setUp({}, "first");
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
    const { fake, credentials, TokenStore } = await setUp({}, "first");
    await TokenStore.get();
    credentials.failing.add("set");
    await expect(TokenStore.set("second")).rejects.toBeDefined();
    credentials.failing.delete("set");
    expect(await TokenStore.get()).toBe("first");
    expect(fake.calls.filter((call) => call.cmd === "get_token")).toHaveLength(2);
  });
});
