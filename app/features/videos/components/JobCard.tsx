import { Check, X } from "lucide-react";
import { useState } from "react";
import { mergeClassNames } from "~/components/ui/utils";
import type { QueueJob } from "~/features/videos/queue/queueJob";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { CircularProgress } from "./CircularProgress";

export const GAUGE_COLOR = "rgb(79 70 229)";
// The foreground at 10 %: black's 10 % would vanish on the dark theme's cards.
export const GAUGE_TRACK = "hsl(var(--foreground) / 0.1)";

const tint = {
  active: "border-purple-500/40 bg-purple-500/10",
  completed: "border-green-500/40 bg-green-500/10",
} as const;

// One running or completed job: its name, its progress message and, on the right, its gauge (a cancel
// button while the pointer is over it) or a check.
export function JobCard({ job }: { job: QueueJob }) {
  const cancelJob = useQueueStore((state) => state.cancelJob);
  const [hovered, setHovered] = useState(false);
  const status = job.status === "completed" ? "completed" : "active";
  return (
    <div className={mergeClassNames("flex items-center gap-2 rounded-md border p-2", tint[status])}>
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{job.name}</p>
        {job.progress && <p className="truncate text-xs text-muted-foreground">{job.progress.message}</p>}
      </div>
      {status === "completed" ? (
        <Check className="h-5 w-5 shrink-0 text-green-500" aria-label="Completed" />
      ) : (
        job.progress && (
          <div
            className="h-7 w-7 shrink-0"
            onMouseEnter={() => setHovered(true)}
            onMouseLeave={() => setHovered(false)}
          >
            {hovered && job.cancelFn ? (
              <button
                type="button"
                aria-label="Cancel"
                className="flex h-full w-full items-center justify-center rounded-full bg-red-500 text-white"
                onClick={() => void cancelJob(job.id).catch(() => {})}
              >
                <X className="h-4 w-4" />
              </button>
            ) : (
              <CircularProgress
                value={job.progress.current}
                max={job.progress.total}
                primaryColor={GAUGE_COLOR}
                secondaryColor={GAUGE_TRACK}
                className="h-full w-full"
              />
            )}
          </div>
        )
      )}
    </div>
  );
}
