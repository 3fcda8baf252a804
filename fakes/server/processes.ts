import { type ChildProcess, spawn } from "node:child_process";
import { openSync, closeSync, readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:net";
import { constants as osConstants } from "node:os";

// Every process started for one run carries this variable with the run's own value, so the clean-up can
// find what escaped its process group: services that the session bus activated, WebKit's helpers.
export const RUN_MARKER = "SABLO_E2E_RUN";

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The clock's own timers, taken before any test fakes them: a bound must expire under a fake clock too.
const { setTimeout: realSetTimeout, clearTimeout: realClearTimeout } = globalThis;

export async function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = realSetTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    realClearTimeout(timer);
  }
}

// Polls until `probe` gives a value other than undefined; probe errors count as "not yet".
export async function waitFor<T>(
  probe: () => Promise<T | undefined> | T | undefined,
  ms: number,
  what: string,
): Promise<T> {
  const deadline = Date.now() + ms;
  let last: unknown;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    await sleep(50);
  }
  throw new Error(`${what}: not ready within ${ms} ms${last ? ` (${String(last)})` : ""}`);
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

export interface StartOptions {
  env: NodeJS.ProcessEnv;
  // The working folder (default: the test's own).
  cwd?: string;
  // Standard output and error go to this file (or to this open descriptor of ours); extra pipes (fd 3
  // and up) are opened when asked.
  log: string | number;
  extraPipes?: number;
  // Standard input and output become pipes to the test, for helpers driven by line commands.
  commandPipes?: boolean;
}

// A child in a process group of its own, so that stopping it also stops whatever it started.
export class Child {
  private readonly exited: Promise<void>;

  private constructor(
    readonly name: string,
    readonly process: ChildProcess,
  ) {
    this.exited = new Promise((resolve) => {
      if (process.exitCode !== null || process.signalCode !== null) resolve();
      else process.once("exit", () => resolve());
    });
  }

  static start(name: string, command: string, args: string[], options: StartOptions): Child {
    const log = typeof options.log === "number" ? options.log : openSync(options.log, "a");
    const pipes = Array.from({ length: options.extraPipes ?? 0 }, () => "pipe" as const);
    try {
      const [input, output] = options.commandPipes ? (["pipe", "pipe"] as const) : (["ignore", log] as const);
      const process = spawn(command, args, {
        env: options.env,
        cwd: options.cwd,
        detached: true,
        stdio: [input, output, log, ...pipes],
      });
      process.once("error", () => {});
      return new Child(name, process);
    } finally {
      if (log !== options.log) closeSync(log);
    }
  }

  get pid(): number {
    if (this.process.pid === undefined) throw new Error(`${this.name} did not start`);
    return this.process.pid;
  }

  get running(): boolean {
    return this.process.exitCode === null && this.process.signalCode === null;
  }

  // Reads one line from the extra pipe `fd` (Xvfb's display number, the bus address).
  async readLine(fd: number, ms: number): Promise<string> {
    const stream = this.process.stdio[fd] as NodeJS.ReadableStream | null;
    if (!stream) throw new Error(`${this.name} has no pipe ${fd}`);
    let text = "";
    const line = new Promise<string>((resolve, reject) => {
      stream.on("data", (chunk: Buffer) => {
        text += chunk.toString();
        if (text.includes("\n")) resolve(text.slice(0, text.indexOf("\n")).trim());
      });
      this.process.once("exit", (code) => reject(new Error(`${this.name} ended with ${code} before it was ready`)));
    });
    return withTimeout(line, ms, this.name);
  }

  kill(): void {
    if (this.process.pid !== undefined) signalGroup(this.process.pid, "SIGKILL");
  }

  async stop(graceMs = 3000): Promise<void> {
    if (this.process.pid === undefined) return;
    signalGroup(this.process.pid, "SIGTERM");
    const ended = await Promise.race([this.exited.then(() => true), sleep(graceMs).then(() => false)]);
    // The group may still hold helpers even when the leader has ended.
    signalGroup(this.process.pid, "SIGKILL");
    if (!ended) await Promise.race([this.exited, sleep(2000)]);
  }
}

function signalGroup(pid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-pid, signal);
  } catch {
    // the group is already gone
  }
}

export function environOf(pid: number): string[] {
  try {
    return readFileSync(`/proc/${pid}/environ`, "latin1").split("\0");
  } catch {
    return [];
  }
}

function isZombie(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

// Live processes that carry this run's marker. Zombies are left out: they hold nothing, and only their
// parent (here often an init that does not reap) can remove them.
export function processesOfRun(runId: string): number[] {
  const tag = `${RUN_MARKER}=${runId}`;
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .map(Number)
    .filter((pid) => pid !== process.pid && environOf(pid).includes(tag) && !isZombie(pid));
}

export async function sweepRun(runId: string): Promise<void> {
  for (const signal of ["SIGTERM", "SIGKILL"] as const) {
    const left = processesOfRun(runId);
    if (left.length === 0) return;
    for (const pid of left) {
      try {
        process.kill(pid, signal);
      } catch {
        // ended meanwhile
      }
    }
    await waitFor(() => (processesOfRun(runId).length === 0 ? true : undefined), 2000, "clean-up").catch(() => {});
  }
}

// The process and every descendant of it, read from /proc.
export function descendantsOf(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // ended meanwhile
    }
  }
  const found: number[] = [];
  const queue = [...(children.get(root) ?? [])];
  while (queue.length > 0) {
    const pid = queue.shift()!;
    found.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return found;
}

// Whether the process has a handler of its own for the signal (its bit in SigCgt of /proc/PID/status).
export function catchesSignal(pid: number, signal: NodeJS.Signals): boolean {
  try {
    const mask = /^SigCgt:\s*([0-9a-f]+)$/m.exec(readFileSync(`/proc/${pid}/status`, "latin1"))?.[1];
    const number = osConstants.signals[signal];
    return mask !== undefined && ((BigInt(`0x${mask}`) >> BigInt(number - 1)) & 1n) === 1n;
  } catch {
    return false;
  }
}
