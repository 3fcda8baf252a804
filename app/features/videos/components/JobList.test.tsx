// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MotionConfig } from "motion/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { QueueJob } from "~/features/videos/queue/queueJob";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { JobList } from "./JobList";

const job = (name: string, status: QueueJob["status"], extra: Partial<QueueJob> = {}): QueueJob => ({
  id: name,
  type: "downloadVod",
  payload: {},
  status,
  priority: "normal",
  attempts: status === "pending" ? 0 : 1,
  maxAttempts: 1,
  scheduledFor: 0,
  name,
  ...extra,
});
const show = (jobs: QueueJob[], progressOnly = false) => {
  useQueueStore.setState({ jobs });
  // happy-dom's Web Animations reject on cancel; the fades are not what these cases look at.
  return render(
    <MotionConfig skipAnimations>
      <JobList progressOnly={progressOnly} />
    </MotionConfig>,
  );
};
const gauge = () => screen.getByRole("progressbar").getAttribute("aria-valuenow");
const half = { progress: { current: 50, total: 100, message: "Downloading video file..." } };

afterEach(() => {
  cleanup();
  useQueueStore.setState({ jobs: [], activeJobIds: new Set() });
});

describe("JobList", () => {
  it("shows nothing for an empty queue", () => {
    expect(show([]).container.innerHTML).toBe("");
    cleanup();
    expect(show([], true).container.innerHTML).toBe("");
  });

  it("lists running jobs, then completed ones, then failed ones with their error, then the count of waiting ones", () => {
    show([
      job("done", "completed"),
      job("wait1", "pending"),
      job("broken", "failed", { error: "Download failed: HTTP 404" }),
      job("running", "active", half),
      job("wait2", "pending"),
    ]);
    const texts = [...document.querySelectorAll("p, span")].map((node) => node.textContent);
    expect(texts).toEqual([
      "running",
      "Downloading video file...",
      "done",
      "broken",
      "Download failed: HTTP 404",
      "2 pending tasks",
    ]);
    expect(gauge()).toBe("50");
    expect(screen.getByLabelText("Completed")).toBeTruthy();
    act(() => useQueueStore.setState({ jobs: [job("wait1", "pending")] }));
    expect(screen.getByText("1 pending task")).toBeTruthy();
  });

  it.each([
    ["one completed and one half done", [job("a", "completed"), job("b", "active", half)], "75"],
    ["a failed job keeps it below 100", [job("a", "completed"), job("b", "failed")], "50"],
    ["a running job without progress yet", [job("a", "active"), job("b", "pending")], "0"],
  ])("gauges the whole queue in the progress-only form: %s", (_case, jobs, percent) => {
    show(jobs, true);
    expect(gauge()).toBe(percent);
  });

  it("shows a check in place of the gauge once every job is completed", () => {
    show([job("a", "completed"), job("b", "completed")], true);
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(screen.getByLabelText("Completed")).toBeTruthy();
  });

  it("offers cancel while the pointer is over the gauge of a job that can be cancelled", () => {
    const cancelJob = vi.fn(async () => {});
    useQueueStore.setState({ cancelJob });
    show([job("plain", "active", half), job("cancellable", "active", { ...half, cancelFn: async () => {} })]);
    const [plain, cancellable] = screen.getAllByRole("progressbar").map((bar) => bar.parentElement!);
    fireEvent.mouseEnter(plain!);
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
    fireEvent.mouseEnter(cancellable!);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(cancelJob).toHaveBeenCalledWith("cancellable");
    fireEvent.mouseLeave(cancellable!);
    expect(screen.getAllByRole("progressbar")).toHaveLength(2);
  });

  it("offers Retry and Dismiss on a failed job's card", () => {
    const retryJob = vi.fn(() => "again");
    const dismissJob = vi.fn();
    useQueueStore.setState({ retryJob, dismissJob });
    show([job("broken", "failed", { error: "Download failed: HTTP 404" })]);
    expect(screen.getByText("Download failed: HTTP 404").getAttribute("title")).toBe("Download failed: HTTP 404");
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(retryJob).toHaveBeenCalledWith("broken");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(dismissJob).toHaveBeenCalledWith("broken");
  });
});
