import { afterEach, describe, expect, it } from "vitest";
import { installBridge } from "./bridge";
import { Channel, invoke } from "./core";
import { listen } from "./event";
import { installFakeBridge } from "~/test/fake";

afterEach(() => installBridge(undefined));

describe("shell client", () => {
  it("delivers events to listeners until unlistened", async () => {
    const fake = installFakeBridge();
    const seen: unknown[] = [];
    const unlisten = await listen<number>("download-progress", (e) => seen.push(e.payload));
    fake.emit("download-progress", 5);
    fake.emit("other", 1);
    unlisten();
    fake.emit("download-progress", 6);
    expect(seen).toEqual([5]);
  });

  it("passes channels as their marked id and rejects with the error text", async () => {
    const fake = installFakeBridge().on("download", () => {
      throw "boom";
    });
    const channel = new Channel<number>();
    await expect(invoke("download", { onEvent: channel })).rejects.toBe("boom");
    expect(fake.calls.at(-1)?.args).toEqual({ onEvent: `__CHANNEL__:${channel.id}` });
  });

  it("sends the arguments as their JSON form", async () => {
    const fake = installFakeBridge().on("download", () => null);
    // eslint-disable-next-line no-sparse-arrays
    const list = [1, undefined, , Number.NaN, -Infinity, "x", [new Date(0)]];
    const args = {
      list,
      gone: undefined,
      nested: { at: new Date(86_400_000), own: { toJSON: (key: string) => `own ${key}` }, boxed: new String("s") },
      headers: [["accept", "*/*"]],
      none: null,
    };
    await invoke("download", args);
    expect(fake.calls.at(-1)?.args).toStrictEqual(JSON.parse(JSON.stringify(args)));
  });

  it.each([
    { what: "a function", args: { handler: () => 1 } },
    { what: "a Symbol", args: { list: [1, { id: Symbol("x") }] } },
  ])("refuses arguments holding $what before anything is sent", async ({ what, args }) => {
    const fake = installFakeBridge().on("download", () => null);
    await expect(invoke("download", args)).rejects.toBe(
      `the command's arguments hold ${what}, which cannot cross to the program`,
    );
    expect(fake.calls).toEqual([]);
  });
});
