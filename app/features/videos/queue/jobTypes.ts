import { downloadVod, notifyDownloadFailed } from "./downloadVod";
import type { JobProcessors, JobType } from "./queueJob";

// The queue's job types. Downloads run one at a time: "download-progress" names no download.
export const jobTypes = {
  downloadVod: {
    processor: downloadVod,
    maxAttempts: 1,
    defaultName: "Download Video",
    maxConcurrent: 1,
    onFailed: notifyDownloadFailed,
  },
} satisfies Record<string, JobType>;

export function getJobProcessors(): JobProcessors {
  return Object.fromEntries(Object.entries(jobTypes).map(([type, { processor }]) => [type, processor]));
}
