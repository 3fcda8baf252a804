// The queue's jobs and what a job type supplies: the contract between the queue and its job types.

export type JobStatus = "pending" | "active" | "completed" | "failed";
export type JobPriority = "high" | "normal" | "low";

export interface JobProgress {
  current: number;
  total: number;
  message: string;
}

export interface QueueJob {
  id: string;
  type: string;
  payload: unknown;
  status: JobStatus;
  priority: JobPriority;
  attempts: number;
  maxAttempts: number;
  scheduledFor: number;
  name: string;
  cancelFn?: () => Promise<void>;
  progress?: JobProgress;
  lastAttempt?: number;
  completedAt?: number;
  error?: string;
}

export type ReportProgress = (progress: Partial<JobProgress>) => void;
// Each type's processor takes its own payload type; the queue hands it the payload its job was added with.
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- no one payload type fits every processor
export type JobProcessor = (payload: any, report: ReportProgress) => Promise<void>;
export type JobProcessors = Record<string, JobProcessor>;

export interface JobType {
  processor: JobProcessor;
  maxAttempts: number;
  defaultName: string;
  maxConcurrent?: number;
  // Told once a job of the type has failed for good (never for a cancelled one), with its payload and error.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any -- the payload the job was added with
  onFailed?: (payload: any, error: string) => void;
}

export interface AddJobOptions {
  name?: string;
  cancelFn?: () => Promise<void>;
}
