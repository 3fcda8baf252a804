// The program's processes under the driver, by kind (the program itself, its web content and network
// processes), with each kind's PSS and the CPU time it has used, all threads and main threads, read from
// /proc. A main thread's time shows how near the page's scripts and drawing are to saturating it.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { descendantsOf } from "../../fakes/server/processes";

export const PROCESS_KINDS = ["program", "web", "network"] as const;
export type ProcessKind = (typeof PROCESS_KINDS)[number];

const KIND_OF_COMMAND: Record<string, ProcessKind> = {
  sablo: "program",
  WebKitWebProces: "web",
  WebKitNetworkPr: "network",
};

const TICKS_PER_SECOND = Number(execFileSync("getconf", ["CLK_TCK"]).toString());

export interface ProcessUse {
  pssMiB: number;
  cpuSeconds: number;
  mainThreadCpuSeconds: number;
  processes: number;
}

export type ProgramUse = Record<ProcessKind, ProcessUse>;

function read(file: string): string | undefined {
  try {
    return readFileSync(file, "latin1");
  } catch {
    return undefined;
  }
}

// utime and stime are the 12th and 13th fields after the command's closing parenthesis.
function cpuSeconds(stat: string): number {
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
}

export function programUse(driverPid: number): ProgramUse {
  const use = Object.fromEntries(
    PROCESS_KINDS.map((kind) => [kind, { pssMiB: 0, cpuSeconds: 0, mainThreadCpuSeconds: 0, processes: 0 }]),
  ) as ProgramUse;
  for (const pid of descendantsOf(driverPid)) {
    const kind = KIND_OF_COMMAND[read(`/proc/${pid}/comm`)?.trim() ?? ""];
    const stat = read(`/proc/${pid}/stat`);
    const pss = read(`/proc/${pid}/smaps_rollup`)?.match(/^Pss:\s+(\d+) kB/m)?.[1];
    if (!kind || !stat || pss === undefined) continue;
    use[kind].pssMiB += Number(pss) / 1024;
    use[kind].cpuSeconds += cpuSeconds(stat);
    use[kind].mainThreadCpuSeconds += cpuSeconds(read(`/proc/${pid}/task/${pid}/stat`) ?? "");
    use[kind].processes++;
  }
  // A kind with no process left (the program ended with its page) has no figures, rather than zeros.
  for (const kind of PROCESS_KINDS) {
    if (use[kind].processes === 0)
      use[kind] = { pssMiB: NaN, cpuSeconds: NaN, mainThreadCpuSeconds: NaN, processes: 0 };
  }
  return use;
}

// The web content process (its main thread has its id), if there is one.
export function webContentPid(driverPid: number): number | undefined {
  return descendantsOf(driverPid).find((pid) => KIND_OF_COMMAND[read(`/proc/${pid}/comm`)?.trim() ?? ""] === "web");
}

export const totalPss = (use: ProgramUse) => PROCESS_KINDS.reduce((sum, kind) => sum + use[kind].pssMiB, 0);
