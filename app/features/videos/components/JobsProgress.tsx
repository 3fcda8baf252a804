import { Check } from "lucide-react";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { CircularProgress } from "./CircularProgress";
import { GAUGE_COLOR, GAUGE_TRACK } from "./JobCard";

// One gauge for the whole queue: the completed share plus the first running job's part of its share.
export function JobsProgress() {
  const jobs = useQueueStore((state) => state.jobs);
  const completed = jobs.filter((job) => job.status === "completed").length;
  if (completed === jobs.length) return <Check className="mx-auto h-6 w-6 text-green-500" aria-label="Completed" />;
  const running = jobs.find((job) => job.status === "active")?.progress;
  const percent =
    (completed / jobs.length) * 100 + (running ? (running.current / running.total / jobs.length) * 100 : 0);
  return (
    <CircularProgress
      value={percent}
      primaryColor={GAUGE_COLOR}
      secondaryColor={GAUGE_TRACK}
      className="mx-auto h-7 w-7"
    />
  );
}
