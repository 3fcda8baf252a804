import { RotateCw, X } from "lucide-react";
import { Button } from "~/components/ui/button";
import type { QueueJob } from "~/features/videos/queue/queueJob";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";

// A job that failed for good: its name, its error on one line (whole on hover), and the two ways on:
// Retry queues a new job with the same inputs, Dismiss removes the card.
export function FailedJobCard({ job }: { job: QueueJob }) {
  const retryJob = useQueueStore((state) => state.retryJob);
  const dismissJob = useQueueStore((state) => state.dismissJob);
  return (
    <div className="flex items-center gap-1 rounded-md border border-red-500/40 bg-red-500/10 p-2">
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{job.name}</p>
        <p className="truncate text-xs text-red-500" title={job.error}>
          {job.error}
        </p>
      </div>
      <Button
        variant="ghost"
        className="h-7 w-7 shrink-0 p-0"
        aria-label="Retry"
        title="Retry"
        onClick={() => retryJob(job.id)}
      >
        <RotateCw className="h-4 w-4" />
      </Button>
      <Button
        variant="ghost"
        className="h-7 w-7 shrink-0 p-0"
        aria-label="Dismiss"
        title="Dismiss"
        onClick={() => dismissJob(job.id)}
      >
        <X className="h-4 w-4" />
      </Button>
    </div>
  );
}
