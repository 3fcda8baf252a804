import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "~/test/fake";
import { installBridge } from "./bridge";
import { check, type DownloadEvent } from "./updater";

afterEach(() => installBridge(undefined));

describe("updater", () => {
  it("checks with the branch header and gives null when there is nothing newer", async () => {
    const fake = installFakeBridge().on("plugin:updater|check", () => null);
    expect(await check({ headers: { "x-branch": "nightly" } })).toBeNull();
    expect(fake.calls[0].args).toEqual({ headers: [["x-branch", "nightly"]] });
  });

  it("delivers the progress events in order and settles after Finished", async () => {
    const metadata = { rid: 3, currentVersion: "0.4.2", version: "0.5.0", date: "", body: "notes", rawJson: {} };
    const fake = installFakeBridge().on("plugin:updater|check", () => metadata);
    fake.on("plugin:updater|download_and_install", ({ rid, onEvent }) => {
      expect(rid).toBe(3);
      const id = Number(String(onEvent).replace("__CHANNEL__:", ""));
      fake.sendToChannel(id, { event: "Started", data: { contentLength: 10 } });
      fake.sendToChannel(id, { event: "Progress", data: { chunkLength: 4 } });
      fake.sendToChannel(id, { event: "Progress", data: { chunkLength: 6 } });
      fake.sendToChannel(id, { event: "Finished" });
      return null;
    });
    const update = await check();
    expect(update?.version).toBe("0.5.0");
    const events: DownloadEvent[] = [];
    await update!.downloadAndInstall((e) => events.push(e));
    expect(events.map((e) => e.event)).toEqual(["Started", "Progress", "Progress", "Finished"]);
  });
});
