import { AnimatePresence, motion } from "motion/react";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { FailedJobCard } from "./FailedJobCard";
import { JobCard } from "./JobCard";
import { JobsProgress } from "./JobsProgress";
import { PendingJobsCard } from "./PendingJobsCard";

const fade = (place: number) => ({
  initial: { opacity: 0 },
  animate: { opacity: 1, transition: { duration: 0.15, delay: 0.05 * place } },
  exit: { opacity: 0, transition: { duration: 0.15 } },
});

// The sidebar footer's jobs: running ones, then completed ones, then failed ones with their error, then a
// count of those waiting. `progressOnly` (narrow window, collapsed sidebar) shows one gauge for all.
export function JobList({ progressOnly = false }: { progressOnly?: boolean }) {
  const jobs = useQueueStore((state) => state.jobs);
  if (jobs.length === 0) return null;
  if (progressOnly) return <JobsProgress />;
  const active = jobs.filter((job) => job.status === "active");
  const completed = jobs.filter((job) => job.status === "completed");
  const failed = jobs.filter((job) => job.status === "failed");
  const pending = jobs.filter((job) => job.status === "pending").length;
  return (
    <div className="flex flex-col gap-2">
      <AnimatePresence>
        {[active, completed, failed].flatMap((group) =>
          group.map((job, place) => (
            <motion.div key={job.id} {...fade(place)}>
              {job.status === "failed" ? <FailedJobCard job={job} /> : <JobCard job={job} />}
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
