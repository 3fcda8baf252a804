import { create } from "zustand";
import { jobTypes } from "./jobTypes";
import type { AddJobOptions, JobPriority, JobProcessors, JobProgress, JobType, QueueJob } from "./queueJob";

// The background job queue (downloads), in memory only. A tick starts waiting jobs within the overall
// limit and each type's own; every change happens at once on the page's one thread, so a job marked
// active in a tick can never be started by a later, overlapping tick. A job that failed for good stays,
// with its error, until the user retries or dismisses it.

export interface QueueState {
  jobs: QueueJob[];
  isProcessing: boolean;
  activeJobIds: Set<string>;
  maxConcurrentJobs: number;
  addJob: (type: string, payload: unknown, options?: AddJobOptions) => string;
  updateJobProgress: (id: string, progress: Partial<JobProgress>) => void;
  startProcessing: () => void;
  setMaxConcurrentJobs: (n: number) => void;
  processNextJobs: (processors: JobProcessors) => Promise<void>;
  cleanupCompletedJobs: () => void;
  cancelJob: (id: string) => Promise<void>;
  retryJob: (id: string) => string | undefined;
  dismissJob: (id: string) => void;
}

export const getQueueConfig = () => ({ maxConcurrency: 2 });

const COMPLETED_SHOWN_MS = 1000;
const RETRY_BASE_MS = 1000;
const PRIORITY_RANK: Record<JobPriority, number> = { high: 0, normal: 1, low: 2 };

// Priority first, then the earliest scheduled; Array.prototype.sort keeps equal jobs in their order.
const byPriorityThenSchedule = (a: QueueJob, b: QueueJob) =>
  PRIORITY_RANK[a.priority] - PRIORITY_RANK[b.priority] || a.scheduledFor - b.scheduledFor;

const failureMessage = (reason: unknown) =>
  (reason instanceof Error ? reason.message : typeof reason === "string" ? reason : "") || "Unknown error";

// A queue over its own table of job types (the program's one, or a test's).
export function createQueueStore(types: Record<string, Omit<JobType, "processor">>) {
  return create<QueueState>()((set, get) => {
    // Applies `change` to the job when it is still queued; a cancelled job stays removed.
    const patchJob = (id: string, change: (job: QueueJob) => Partial<QueueJob>) =>
      set((state) => ({ jobs: state.jobs.map((job) => (job.id === id ? { ...job, ...change(job) } : job)) }));
    const isQueued = (id: string) => get().jobs.some((job) => job.id === id);
    const failedJob = (id: string) => get().jobs.find((job) => job.id === id && job.status === "failed");
    const removeJob = (id: string) => set((state) => ({ jobs: state.jobs.filter((job) => job.id !== id) }));
    // Cancels in flight, by job id: a run that fails meanwhile waits for the cancel's outcome, so that a
    // cancelled download is never taken for a failed one.
    const cancelling = new Map<string, Promise<unknown>>();
    const withoutActive = (id: string) => {
      const activeJobIds = new Set(get().activeJobIds);
      activeJobIds.delete(id);
      return activeJobIds;
    };

    const runJob = async (job: QueueJob, tickStart: number, processors: JobProcessors): Promise<void> => {
      set((state) => ({ activeJobIds: new Set(state.activeJobIds).add(job.id) }));
      patchJob(job.id, (current) => ({ status: "active", attempts: current.attempts + 1, lastAttempt: tickStart }));
      try {
        await processors[job.type]!(job.payload, (progress) => get().updateJobProgress(job.id, progress));
        if (!isQueued(job.id)) return;
        set({ activeJobIds: withoutActive(job.id) });
        patchJob(job.id, () => ({ status: "completed", completedAt: Date.now() }));
      } catch (reason) {
        await cancelling.get(job.id);
        if (!isQueued(job.id)) return;
        set({ activeJobIds: withoutActive(job.id) });
        const error = failureMessage(reason);
        patchJob(job.id, (current) =>
          current.attempts >= current.maxAttempts
            ? { status: "failed", error }
            : { status: "pending", error, scheduledFor: tickStart + 2 ** current.attempts * RETRY_BASE_MS },
        );
        if (failedJob(job.id)) types[job.type]?.onFailed?.(job.payload, error);
      }
    };

    const addJob = (type: string, payload: unknown, options: AddJobOptions = {}) => {
      const jobType = types[type];
      if (!jobType) throw new Error(`Unknown job type: ${type}`);
      const job: QueueJob = {
        id: crypto.randomUUID(),
        type,
        payload,
        status: "pending",
        priority: "normal",
        attempts: 0,
        maxAttempts: jobType.maxAttempts,
        scheduledFor: Date.now(),
        name: options.name ?? jobType.defaultName,
        cancelFn: options.cancelFn,
      };
      set((state) => ({ jobs: [...state.jobs, job].sort(byPriorityThenSchedule) }));
      return job.id;
    };

    return {
      jobs: [],
      isProcessing: false,
      activeJobIds: new Set(),
      maxConcurrentJobs: getQueueConfig().maxConcurrency,

      addJob,

      updateJobProgress: (id, progress) =>
        patchJob(id, (job) => ({
          progress: { ...(job.progress ?? { current: 0, total: 100, message: "" }), ...progress },
        })),

      startProcessing: () => set({ isProcessing: true }),
      setMaxConcurrentJobs: (n) => set({ maxConcurrentJobs: n }),

      processNextJobs: async (processors) => {
        const { isProcessing, jobs, activeJobIds, maxConcurrentJobs } = get();
        if (!isProcessing) return;
        const tickStart = Date.now();
        const runningOfType = new Map<string, number>();
        for (const job of jobs) {
          if (activeJobIds.has(job.id)) runningOfType.set(job.type, (runningOfType.get(job.type) ?? 0) + 1);
        }
        const typeLimit = (type: string) => types[type]?.maxConcurrent ?? Infinity;
        const candidates = jobs
          .filter(
            (job) =>
              (job.status === "pending" || job.status === "failed") &&
              job.attempts < job.maxAttempts &&
              job.scheduledFor <= tickStart &&
              !activeJobIds.has(job.id) &&
              (runningOfType.get(job.type) ?? 0) < typeLimit(job.type),
          )
          .sort(byPriorityThenSchedule);
        const freeSlots = maxConcurrentJobs - activeJobIds.size;
        if (freeSlots <= 0) return;

        const chosen: QueueJob[] = [];
        for (const job of candidates) {
          if (chosen.length >= freeSlots) break;
          const running = runningOfType.get(job.type) ?? 0;
          if (running >= typeLimit(job.type)) continue;
          runningOfType.set(job.type, running + 1);
          chosen.push(job);
        }
        await Promise.all(chosen.map((job) => runJob(job, tickStart, processors)));
        get().cleanupCompletedJobs();
      },

      cleanupCompletedJobs: () => {
        const now = Date.now();
        set((state) => ({
          jobs: state.jobs.filter(
            (job) => job.status !== "completed" || now - (job.completedAt ?? now) < COMPLETED_SHOWN_MS,
          ),
        }));
      },

      cancelJob: async (id) => {
        const job = get().jobs.find((candidate) => candidate.id === id);
        if (!job?.cancelFn || job.status !== "active") return;
        const cancelled = job.cancelFn().then(() => {
          removeJob(id);
          set({ activeJobIds: withoutActive(id) });
        });
        cancelling.set(
          id,
          cancelled.catch(() => {}),
        );
        try {
          await cancelled;
        } finally {
          cancelling.delete(id);
        }
      },

      // A new job with the failed one's inputs, in its place.
      retryJob: (id) => {
        const job = failedJob(id);
        if (!job) return undefined;
        removeJob(id);
        return addJob(job.type, job.payload, { name: job.name, cancelFn: job.cancelFn });
      },

      dismissJob: (id) => {
        if (failedJob(id)) removeJob(id);
      },
    };
  });
}

export const useQueueStore = createQueueStore(jobTypes);
