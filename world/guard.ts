// The world's guard, a program of its own: it watches a pipe from the world's runner (its standard input)
// and, when the pipe closes, ends every process of the run that is left, whatever started it (the session
// bus's services, the program's web processes). So a runner that dies without a word (a SIGKILL, the
// out-of-memory killer) leaves nothing of its world running. Arguments: the run's id, its runtime folder.
import { unmountBelow } from "../fakes/desktop/session";
import { sweepRun } from "../fakes/server/processes";

const [runId, runtime] = process.argv.slice(2);
if (!runId || !runtime) {
  console.error("usage: guard.ts RUN_ID RUNTIME_FOLDER");
  process.exit(2);
}
// The runner's interrupt reaches its terminal's process group, not this one; an end by signal is the
// runner's own stop, after which the pipe closes anyway.
for (const signal of ["SIGINT", "SIGHUP"] as const) process.on(signal, () => {});
process.stdin.on("data", () => {});
process.stdin.once(
  "close",
  () =>
    void sweepRun(runId).then(() => {
      unmountBelow(runtime);
      process.exit(0);
    }),
);
