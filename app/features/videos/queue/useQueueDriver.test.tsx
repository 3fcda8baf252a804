// @vitest-environment happy-dom
import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import { useQueueDriver } from "./useQueueDriver";
import { useQueueStore } from "./useQueueStore";

let fake: FakeBridge;
const videoRuns: { outputPath: string; resolve: () => void; reject: (reason: unknown) => void }[] = [];
const addDownload = (title: string) =>
  useQueueStore
    .getState()
    .addJob(
      "downloadVod",
      { url: "", title, duration: 1000, selectedQuality: "https://cdn.example/a.m3u8", savePath: `/tmp/${title}.mp4` },
      { name: `Downloading ${title}` },
    );
const statuses = () => useQueueStore.getState().jobs.map((job) => `${job.name}:${job.status}`);
const called = (cmd: string) => fake.calls.filter((call) => call.cmd === cmd);

beforeEach(() => {
  vi.useFakeTimers();
  videoRuns.length = 0;
  fake = installFakeBridge()
    .on(
      "process_video",
      ({ outputPath }) =>
        new Promise((resolve, reject) =>
          videoRuns.push({ outputPath: outputPath as string, resolve: () => resolve(null), reject }),
        ),
    )
    .on("plugin:notification|notify", () => null)
    .on("show_file", () => null);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  installBridge(undefined);
  useQueueStore.setState({ jobs: [], activeJobIds: new Set(), isProcessing: false, maxConcurrentJobs: 2 });
});

describe("useQueueDriver", () => {
  it("starts processing at mount and ticks every second without waiting for a running job", async () => {
    useQueueStore.setState({ maxConcurrentJobs: 7 });
    const tick = vi.spyOn(useQueueStore.getState(), "processNextJobs");
    renderHook(() => useQueueDriver());
    expect(useQueueStore.getState()).toMatchObject({ isProcessing: true, maxConcurrentJobs: 2 });
    addDownload("a");
    await vi.advanceTimersByTimeAsync(999);
    expect(videoRuns).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(videoRuns).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3000);
    expect(tick).toHaveBeenCalledTimes(4);
  });

  it("runs downloads one at a time; a failed one logs and tells its failure, and each success notifies once", async () => {
    renderHook(() => useQueueDriver());
    addDownload("first");
    addDownload("second");
    await vi.advanceTimersByTimeAsync(1000);
    expect(statuses()).toEqual(["Downloading first:active", "Downloading second:pending"]);

    videoRuns[0]!.reject("Failed to concatenate video chunks");
    await vi.advanceTimersByTimeAsync(0);
    expect(useQueueStore.getState().jobs[0]).toMatchObject({
      status: "failed",
      attempts: 1,
      error: "Download failed: Failed to concatenate video chunks",
    });
    expect(console.error).toHaveBeenCalledWith("Download failed: Failed to concatenate video chunks");

    await vi.advanceTimersByTimeAsync(1000);
    expect(videoRuns.map((run) => run.outputPath)).toEqual(["/tmp/first.mp4", "/tmp/second.mp4"]);
    fake.emit("download-progress", 100);
    await vi.advanceTimersByTimeAsync(0);
    videoRuns[1]!.resolve();
    await vi.advanceTimersByTimeAsync(5000);
    expect(called("plugin:notification|notify").map((call) => call.args.options)).toEqual([
      { title: "Download Failed", body: "first could not be downloaded" },
      { title: "Download Complete", body: "second has been downloaded successfully" },
    ]);
    expect(called("show_file").map((call) => call.args.path)).toEqual(["/tmp/second.mp4"]);
    // The failed job stays with its error; the completed one is cleaned up.
    expect(statuses()).toEqual(["Downloading first:failed"]);
  });

  it("stops only its timer at unmount; a remounted driver goes on with the running job", async () => {
    const first = renderHook(() => useQueueDriver());
    addDownload("a");
    addDownload("b");
    await vi.advanceTimersByTimeAsync(1000);
    first.unmount();
    videoRuns[0]!.resolve();
    await vi.advanceTimersByTimeAsync(5000);
    expect(statuses()).toEqual(["Downloading a:completed", "Downloading b:pending"]);

    renderHook(() => useQueueDriver());
    await vi.advanceTimersByTimeAsync(1000);
    expect(statuses()).toEqual(["Downloading a:completed", "Downloading b:active"]);
  });
});
