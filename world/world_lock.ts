// One world at a time in a folder: a second one would rewrite the running world's certificate authority
// and service addresses under it. The lock names the runner's process and the time it started, so that a
// lock left by a runner that is gone (a crash, a kill) does not block the next start.
import { linkSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { WorldError } from "./world_error";

interface Holder {
  pid: number;
  started: string;
}

// The process's start time (clock ticks since boot), which tells a live holder from a later process that
// was given the same id; undefined when it has ended.
function startedAt(pid: number): string | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    // The state, then field 22 of the record: the start time.
    return fields[0] === "Z" ? undefined : fields[19];
  } catch {
    return undefined;
  }
}

function readHolder(file: string): Holder | undefined {
  try {
    return JSON.parse(readFileSync(file, "utf8")) as Holder;
  } catch {
    return undefined;
  }
}

export class WorldLock {
  private constructor(
    private readonly file: string,
    private readonly holder: Holder,
  ) {}

  // Takes the lock of the world in `folder` (which exists) for this process, or says which world holds it.
  static take(folder: string): WorldLock {
    const file = join(folder, "world.lock");
    const holder = { pid: process.pid, started: startedAt(process.pid) ?? "" };
    const offered = `${file}.${process.pid}`;
    writeFileSync(offered, JSON.stringify(holder));
    try {
      // A link appears whole or not at all, so two starts at once cannot both take it.
      for (;;) {
        try {
          linkSync(offered, file);
          return new WorldLock(file, holder);
        } catch (error) {
          if ((error as NodeJS.ErrnoException).code !== "EEXIST") throw error;
        }
        const running = readHolder(file);
        if (running && startedAt(running.pid) === running.started)
          throw new WorldError(`a world already runs in ${folder} (process ${running.pid}); end it first`);
        rmSync(file, { force: true });
      }
    } finally {
      rmSync(offered, { force: true });
    }
  }

  release(): void {
    const current = readHolder(this.file);
    if (current?.pid === this.holder.pid && current.started === this.holder.started) rmSync(this.file, { force: true });
  }
}
