import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "~/test/fake";
import { installBridge } from "./bridge";
import { Channel, invoke } from "./core";
import { listen } from "./event";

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

  // Callers chain `.catch` on the call: a failure at once must reach them as a rejection, not a throw.
  it.each([
    ["no bridge", undefined, "the native bridge is not available"],
    [
      "a bridge that refuses at once",
      {
        invoke: () => {
          throw new Error("refused");
        },
      },
      "refused",
    ],
  ])("rejects with %s", async (_, installed, reason) => {
    installBridge(installed as never);
    let call: Promise<unknown> | undefined;
    expect(() => (call = invoke("anything"))).not.toThrow();
    await expect(call).rejects.toThrow(reason);
  });
});
