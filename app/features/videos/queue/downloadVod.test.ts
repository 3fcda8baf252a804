import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import { downloadVod, type DownloadVodPayload } from "./downloadVod";

const payload: DownloadVodPayload = {
  url: "https://stream.example/master.m3u8",
  title: "<b>Late night</b>",
  duration: 3_600_500,
  selectedQuality: "https://stream.example/720p/index.m3u8",
  savePath: "/home/u/Late night.mp4",
};

let fake: FakeBridge;
let finishVideo: { resolve: () => void; reject: (reason: unknown) => void };
let consoleError: ReturnType<typeof vi.spyOn>;
const commands = () => fake.calls.map((call) => call.cmd);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  fake = installFakeBridge()
    .on(
      "process_video",
      () => new Promise((resolve, reject) => (finishVideo = { resolve: () => resolve(null), reject })),
    )
    .on("plugin:notification|notify", () => null)
    .on("show_file", () => null);
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  installBridge(undefined);
  consoleError.mockRestore();
});

describe("downloadVod", () => {
  it("reports each stage, and at 100 notifies, reveals the file and stops listening", async () => {
    const reports: unknown[] = [];
    const run = downloadVod(payload, (progress) => reports.push(progress));
    await settle();
    expect(commands()).toEqual(["plugin:event|listen", "process_video"]);
    expect(fake.calls[1]!.args).toEqual({
      m3u8Url: payload.selectedQuality,
      outputPath: payload.savePath,
      durationSecs: 3600.5,
    });

    for (const percent of [1, 90, 91, 100]) fake.emit("download-progress", percent);
    await settle();
    expect(reports).toEqual([
      { current: 0, total: 100, message: "Starting download..." },
      { current: 1, total: 100, message: "Downloading video file..." },
      { current: 90, total: 100, message: "Downloading video file..." },
      { current: 91, total: 100, message: "Processing video file..." },
      { current: 100, total: 100, message: "Processing video file..." },
    ]);
    expect(commands().slice(2)).toEqual(["plugin:notification|notify", "show_file", "plugin:event|unlisten"]);
    expect(fake.calls[2]!.args).toEqual({
      options: { title: "Download Complete", body: "<b>Late night</b> has been downloaded successfully" },
    });
    expect(fake.calls[3]!.args).toEqual({ path: payload.savePath });

    finishVideo.resolve();
    await expect(run).resolves.toBeUndefined();
    expect(consoleError).not.toHaveBeenCalled();
  });

  it("fails with the command's text, logs it, stops listening, and neither notifies nor reveals", async () => {
    const run = downloadVod(payload, () => {});
    await settle();
    finishVideo.reject("Failed to download TS file: HTTP 404");
    await expect(run).rejects.toThrow(new Error("Download failed: Failed to download TS file: HTTP 404"));
    expect(consoleError).toHaveBeenCalledWith("Download failed: Failed to download TS file: HTTP 404");
    expect(commands()).toEqual(["plugin:event|listen", "process_video", "plugin:event|unlisten"]);
  });

  it.each([
    ["an http variant", { selectedQuality: "http://stream.example/720p/index.m3u8" }],
    ["a file address", { selectedQuality: "file:///etc/passwd" }],
  ])("refuses %s before listening or downloading", async (_case, change) => {
    await expect(downloadVod({ ...payload, ...change }, () => {})).rejects.toThrow(
      "Download failed: Unsupported video address",
    );
    expect(commands()).toEqual([]);
    expect(consoleError).toHaveBeenCalledWith("Download failed: Unsupported video address");
  });

  it("passes a duration that is not a finite number as 0 seconds", async () => {
    void downloadVod({ ...payload, duration: Number.NaN }, () => {});
    await settle();
    expect(fake.calls[1]!.args.durationSecs).toBe(0);
  });
});
