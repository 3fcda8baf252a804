import { Clock } from "lucide-react";

export function PendingJobsCard({ count }: { count: number }) {
  return (
    <div className="flex items-center gap-2 rounded-md border border-gray-500/40 bg-gray-500/10 p-2 text-sm">
      <Clock className="h-4 w-4 shrink-0" />
      <span>
        {count} pending task{count === 1 ? "" : "s"}
      </span>
    </div>
  );
}
