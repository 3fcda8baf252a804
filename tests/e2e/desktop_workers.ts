import { availableParallelism } from "node:os";

// How many test files may run their desktops at once. Each runs an X server, the program and WebKit's
// processes, about two cores' worth while a page loads, so a worker per two cores the run may use
// (`taskset` counts): four on eight cores, one on two, where a second would starve the first's waits.
export function desktopWorkers(): number {
  return Math.max(1, Math.floor(availableParallelism() / 2));
}
