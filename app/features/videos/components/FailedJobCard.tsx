import { type LucideIcon, RotateCw, X } from "lucide-react";
import { Button } from "~/components/ui/button";
import type { QueueJob } from "~/features/videos/queue/queueJob";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";

function CardAction({ label, Icon, onClick }: { label: string; Icon: LucideIcon; onClick: () => void }) {
  return (
    <Button variant="ghost" className="h-7 w-7 shrink-0 p-0" aria-label={label} title={label} onClick={onClick}>
      <Icon className="h-4 w-4" />
    </Button>
  );
}

// A job that failed for good: its name, its error on one line (whole on hover), and the two ways on:
// Retry queues a new job with the same inputs, Dismiss removes the card.
export function FailedJobCard({ job }: { job: QueueJob }) {
  const retryJob = useQueueStore((state) => state.retryJob);
  const dismissJob = useQueueStore((state) => state.dismissJob);
  return (
    <div className="flex items-center gap-1 rounded-md border border-red-500/40 bg-red-500/10 p-2">
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{job.name}</p>
        <p className="truncate text-xs text-muted-foreground" title={job.error}>
          {job.error}
        </p>
      </div>
      <CardAction label="Retry" Icon={RotateCw} onClick={() => retryJob(job.id)} />
      <CardAction label="Dismiss" Icon={X} onClick={() => dismissJob(job.id)} />
    </div>
  );
}
