import { AnimatePresence, motion } from "motion/react";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { JobCard } from "./JobCard";
import { JobsProgress } from "./JobsProgress";
import { PendingJobsCard } from "./PendingJobsCard";

const fade = (place: number) => ({
  initial: { opacity: 0 },
  animate: { opacity: 1, transition: { duration: 0.15, delay: 0.05 * place } },
  exit: { opacity: 0, transition: { duration: 0.15 } },
});

// The sidebar footer's jobs: running ones, then completed ones, then a count of those waiting. Failed
// jobs keep their error in the queue but get no row. `progressOnly` (narrow window, collapsed sidebar)
// shows one gauge for all.
export function JobList({ progressOnly = false }: { progressOnly?: boolean }) {
  const jobs = useQueueStore((state) => state.jobs);
  if (jobs.length === 0) return null;
  if (progressOnly) return <JobsProgress />;
  const active = jobs.filter((job) => job.status === "active");
  const completed = jobs.filter((job) => job.status === "completed");
  const pending = jobs.filter((job) => job.status === "pending").length;
  return (
    <div className="flex flex-col gap-2">
      <AnimatePresence>
        {[active, completed].flatMap((group) =>
          group.map((job, place) => (
            <motion.div key={job.id} {...fade(place)}>
              <JobCard job={job} />
            </motion.div>
          )),
        )}
        {pending > 0 && (
          <motion.div key="pending" {...fade(0)}>
            <PendingJobsCard count={pending} />
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}
