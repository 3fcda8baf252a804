import { useEffect } from "react";
import { getJobProcessors } from "./jobTypes";
import { getQueueConfig, useQueueStore } from "./useQueueStore";

const TICK_MS = 1000;

// Ticks the job queue while the app layout is mounted. A tick never waits for the one before, so a long
// download does not hold up the next start. Unmounting stops only the timer; running jobs go on.
export function useQueueDriver(): void {
  useEffect(() => {
    const queue = useQueueStore.getState();
    queue.setMaxConcurrentJobs(getQueueConfig().maxConcurrency);
    queue.startProcessing();
    const timer = setInterval(() => void useQueueStore.getState().processNextJobs(getJobProcessors()), TICK_MS);
    return () => clearInterval(timer);
  }, []);
}
