import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { QueueJob } from "./queueJob";
import { createQueueStore } from "./useQueueStore";

// A processor whose runs the test settles by hand, in any order.
function manualProcessor() {
  const runs: { payload: unknown; resolve: () => void; reject: (reason?: unknown) => void }[] = [];
  const processor = vi.fn(
    (payload: unknown) => new Promise<void>((resolve, reject) => void runs.push({ payload, resolve, reject })),
  );
  return { processor, runs };
}

const onFailed = vi.fn();
const types = {
  single: { maxAttempts: 1, defaultName: "Single", maxConcurrent: 1, onFailed },
  retried: { maxAttempts: 3, defaultName: "Retried" },
  free: { maxAttempts: 1, defaultName: "Free" },
};

let store: ReturnType<typeof createQueueStore>;
const job = (id: string) => store.getState().jobs.find((j) => j.id === id) as QueueJob;
const statuses = () => store.getState().jobs.map((j) => `${j.name}:${j.status}`);
// Lets settled processors' continuations run without moving the clock.
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  onFailed.mockClear();
  vi.useFakeTimers({ now: 1_000_000 });
  store = createQueueStore(types);
  store.getState().startProcessing();
});
afterEach(() => vi.useRealTimers());

describe("useQueueStore", () => {
  it("adds pending jobs with a UUID, the type's name unless one is given, in a stable order", () => {
    const { addJob } = store.getState();
    store.setState({ jobs: [{ ...({} as QueueJob), id: "late", priority: "low", scheduledFor: 0, name: "Low" }] });
    const a = addJob("single", { n: 1 });
    const b = addJob("single", { n: 2 }, { name: "Downloading x" });
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(store.getState().jobs.map((j) => j.name)).toEqual(["Single", "Downloading x", "Low"]);
    expect(job(b)).toMatchObject({
      status: "pending",
      priority: "normal",
      attempts: 0,
      maxAttempts: 1,
      scheduledFor: 1_000_000,
    });
  });

  it("merges progress from 0 of 100 and ignores unknown ids", () => {
    const id = store.getState().addJob("single", {});
    store.getState().updateJobProgress(id, { message: "Starting" });
    expect(job(id).progress).toEqual({ current: 0, total: 100, message: "Starting" });
    store.getState().updateJobProgress(id, { current: 40 });
    expect(job(id).progress).toEqual({ current: 40, total: 100, message: "Starting" });
    const before = structuredClone(store.getState().jobs);
    store.getState().updateJobProgress("gone", { current: 1 });
    expect(store.getState().jobs).toEqual(before);
  });

  it("does nothing before processing starts", async () => {
    store.setState({ isProcessing: false });
    const { processor } = manualProcessor();
    store.getState().addJob("free", {});
    await store.getState().processNextJobs({ free: processor });
    expect(processor).not.toHaveBeenCalled();
  });

  it("keeps to the overall limit and each type's own, and starts the next one after a run ends", async () => {
    const single = manualProcessor();
    const free = manualProcessor();
    const processors = { single: single.processor, free: free.processor };
    const { addJob, processNextJobs } = store.getState();
    addJob("single", 1, { name: "s1" });
    addJob("single", 2, { name: "s2" });
    addJob("free", 3, { name: "f1" });
    addJob("free", 4, { name: "f2" });

    void processNextJobs(processors);
    expect(statuses()).toEqual(["s1:active", "s2:pending", "f1:active", "f2:pending"]);
    void processNextJobs(processors);
    expect(single.processor).toHaveBeenCalledTimes(1);
    expect(free.processor).toHaveBeenCalledTimes(1);

    single.runs[0]!.resolve();
    await settle();
    void processNextJobs(processors);
    // The free slot goes to the other single job, which now has room under its type's limit.
    expect(statuses()).toEqual(["s1:completed", "s2:active", "f1:active", "f2:pending"]);
  });

  it("starts the job added first when one runs at a time", async () => {
    const { processor, runs } = manualProcessor();
    const { addJob, processNextJobs } = store.getState();
    addJob("single", "first", { name: "first" });
    vi.advanceTimersByTime(1000);
    addJob("single", "second", { name: "second" });

    void processNextJobs({ single: processor });
    expect(runs.map((run) => run.payload)).toEqual(["first"]);
    runs[0]!.resolve();
    await settle();
    void processNextJobs({ single: processor });
    expect(runs.map((run) => run.payload)).toEqual(["first", "second"]);
  });

  it("marks a chosen job active, counted and stamped before anything is awaited, so overlapping ticks start it once", () => {
    const { processor } = manualProcessor();
    const id = store.getState().addJob("free", "p");
    void store.getState().processNextJobs({ free: processor });
    expect(job(id)).toMatchObject({ status: "active", attempts: 1, lastAttempt: 1_000_000 });
    expect(store.getState().activeJobIds.has(id)).toBe(true);
    void store.getState().processNextJobs({ free: processor });
    expect(processor).toHaveBeenCalledTimes(1);
    expect(processor).toHaveBeenCalledWith("p", expect.any(Function));
  });

  it("reports progress through the run's own report operation", async () => {
    const id = store.getState().addJob("free", {});
    await store.getState().processNextJobs({
      free: async (_payload, report) => report({ current: 5, message: "going" }),
    });
    expect(job(id).progress).toEqual({ current: 5, total: 100, message: "going" });
  });

  it("backs off 2 s, then 4 s from each attempt's start, and fails for good after the last attempt", async () => {
    const { processor, runs } = manualProcessor();
    const id = store.getState().addJob("retried", {});
    const tick = () => void store.getState().processNextJobs({ retried: processor });

    tick();
    await vi.advanceTimersByTimeAsync(700);
    runs[0]!.reject(new Error("first"));
    await settle();
    expect(job(id)).toMatchObject({ status: "pending", error: "first", scheduledFor: 1_002_000 });

    await vi.advanceTimersByTimeAsync(1_002_000 - 1 - Date.now());
    tick();
    expect(processor).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    tick();
    expect(job(id)).toMatchObject({ status: "active", attempts: 2, lastAttempt: 1_002_000 });
    await vi.advanceTimersByTimeAsync(3000);
    runs[1]!.reject();
    await settle();
    expect(job(id)).toMatchObject({ status: "pending", error: "Unknown error", scheduledFor: 1_006_000 });

    await vi.advanceTimersByTimeAsync(1000);
    tick();
    runs[2]!.reject("third");
    await settle();
    expect(job(id)).toMatchObject({ status: "failed", attempts: 3, error: "third" });
    await vi.advanceTimersByTimeAsync(60_000);
    tick();
    expect(processor).toHaveBeenCalledTimes(3);
  });

  it("drops a completed job from the first tick clean-up 1,000 ms after it, but never in a tick without a free slot", async () => {
    const { processor, runs } = manualProcessor();
    store.getState().setMaxConcurrentJobs(1);
    const done = store.getState().addJob("free", {});
    const tick = () => store.getState().processNextJobs({ free: processor });
    const first = tick();
    runs[0]!.resolve();
    await first;
    expect(job(done).completedAt).toBe(1_000_000);

    await vi.advanceTimersByTimeAsync(999);
    await tick();
    expect(job(done)).toBeDefined();

    const busy = store.getState().addJob("free", {});
    void tick();
    await vi.advanceTimersByTimeAsync(5000);
    await tick();
    expect(job(done)).toBeDefined();

    runs[1]!.resolve();
    await settle();
    expect(job(done)).toBeUndefined();
    expect(job(busy).status).toBe("completed");
  });

  it("cancels only an active job with a cancel operation, removing it at once whatever its run does later", async () => {
    const { processor, runs } = manualProcessor();
    const cancelled: string[] = [];
    const cancelFn = (name: string) => async () => void cancelled.push(name);
    const { addJob, processNextJobs, cancelJob } = store.getState();
    const first = addJob("single", {}, { name: "first", cancelFn: cancelFn("first") });
    const second = addJob("single", {}, { name: "second", cancelFn: cancelFn("second") });
    const plain = addJob("free", {}, { name: "plain" });
    void processNextJobs({ single: processor, free: processor });

    await cancelJob(second);
    await cancelJob(plain);
    await cancelJob("missing");
    expect(cancelled).toEqual([]);
    expect(statuses()).toEqual(["first:active", "second:pending", "plain:active"]);

    await cancelJob(first);
    expect(cancelled).toEqual(["first"]);
    expect(statuses()).toEqual(["second:pending", "plain:active"]);
    expect(store.getState().activeJobIds.has(first)).toBe(false);
    runs[0]!.reject("Download failed: Download cancelled");
    await settle();
    expect(statuses()).toEqual(["second:pending", "plain:active"]);

    void processNextJobs({ single: processor, free: processor });
    expect(job(second).status).toBe("active");
  });

  it("hands a failed cancel back to the caller and leaves the job running", async () => {
    const { processor } = manualProcessor();
    const id = store.getState().addJob("single", {}, { cancelFn: () => Promise.reject("no such download") });
    void store.getState().processNextJobs({ single: processor });
    await expect(store.getState().cancelJob(id)).rejects.toBe("no such download");
    expect(job(id).status).toBe("active");
    expect(store.getState().activeJobIds.has(id)).toBe(true);
  });

  it("keeps a job that failed for good with its error, tells its type once, and retries or dismisses it", async () => {
    const { processor, runs } = manualProcessor();
    const cancelFn = async () => {};
    const { addJob, processNextJobs, retryJob, dismissJob } = store.getState();
    const id = addJob("single", { url: "a" }, { name: "Downloading a", cancelFn });
    void processNextJobs({ single: processor });
    expect(retryJob(id)).toBeUndefined();
    dismissJob(id);
    expect(job(id).status).toBe("active");
    runs[0]!.reject(new Error("Download failed: HTTP 404"));
    await settle();
    expect(job(id)).toMatchObject({ status: "failed", error: "Download failed: HTTP 404" });
    expect(onFailed).toHaveBeenCalledExactlyOnceWith({ url: "a" }, "Download failed: HTTP 404");

    await vi.advanceTimersByTimeAsync(5000);
    const again = retryJob(id)!;
    expect(again).not.toBe(id);
    expect(job(id)).toBeUndefined();
    expect(job(again)).toMatchObject({ status: "pending", attempts: 0, name: "Downloading a", payload: { url: "a" } });
    expect(job(again).cancelFn).toBe(cancelFn);
    void processNextJobs({ single: processor });
    expect(processor).toHaveBeenLastCalledWith({ url: "a" }, expect.any(Function));
    runs[1]!.reject("again");
    await settle();
    dismissJob(again);
    expect(store.getState().jobs).toEqual([]);
  });

  it("takes a run that fails while its cancel is answered for cancelled: no failed job, no word", async () => {
    const { processor, runs } = manualProcessor();
    let answer!: () => void;
    const cancelFn = () => new Promise<void>((resolve) => (answer = resolve));
    const id = store.getState().addJob("single", {}, { cancelFn });
    void store.getState().processNextJobs({ single: processor });
    const cancelled = store.getState().cancelJob(id);
    runs[0]!.reject("Download failed: Download cancelled");
    await settle();
    expect(job(id).status).toBe("active");
    answer();
    await cancelled;
    await settle();
    expect(store.getState().jobs).toEqual([]);
    expect(onFailed).not.toHaveBeenCalled();
  });

  it("records the failure of a run whose cancel was refused", async () => {
    const { processor, runs } = manualProcessor();
    const id = store.getState().addJob("single", {}, { cancelFn: () => Promise.reject("no such download") });
    void store.getState().processNextJobs({ single: processor });
    const refused = store.getState().cancelJob(id);
    runs[0]!.reject("HTTP 500");
    await expect(refused).rejects.toBe("no such download");
    await settle();
    expect(job(id)).toMatchObject({ status: "failed", error: "HTTP 500" });
    expect(onFailed).toHaveBeenCalledOnce();
  });
});
