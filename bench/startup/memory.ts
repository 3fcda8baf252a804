import { readFileSync } from "node:fs";
import { descendantsOf } from "../../fakes/server/processes";

export interface Memory {
  pssKb: number;
  rssKb: number;
  processes: number;
}

function field(file: string, name: string): number {
  try {
    const match = readFileSync(file, "latin1").match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// The memory of a browser or program and its WebKit child processes: `root` itself unless it is the
// driver that started them. PSS shares the common libraries out fairly between processes; RSS counts
// them in each.
export function memoryOf(root: number, rootIsDriver: boolean): Memory {
  const pids = rootIsDriver ? descendantsOf(root) : [root, ...descendantsOf(root)];
  return {
    pssKb: pids.reduce((sum, pid) => sum + field(`/proc/${pid}/smaps_rollup`, "Pss"), 0),
    rssKb: pids.reduce((sum, pid) => sum + field(`/proc/${pid}/status`, "VmRSS"), 0),
    processes: pids.length,
  };
}
