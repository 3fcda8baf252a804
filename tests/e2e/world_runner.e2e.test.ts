// `make run`'s runner against a world that already runs in its folder, and a runner that dies without a
// word (SIGKILL): the second start is refused and touches nothing; the killed world leaves no process.
import { type ChildProcess, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { XWindow } from "../../driver/x11";
import { Desktop } from "../../fakes/desktop/desktop";
import {
  descendantsOf,
  environOf,
  processesOfRun,
  RUN_MARKER,
  waitFor,
  withTimeout,
} from "../../fakes/server/processes";

const RUN = resolve(import.meta.dirname, "../../world/run.ts");

interface Runner {
  process: ChildProcess;
  output: () => string;
  ended: Promise<number | null>;
}

describe("the world's runner", () => {
  let screen: Desktop;
  let folder: string;
  const runners: Runner[] = [];

  beforeAll(async () => {
    screen = await Desktop.start({ windowManager: true });
    folder = mkdtempSync(join(tmpdir(), "sablo-world-runner-"));
  });
  afterAll(async () => {
    for (const runner of runners) runner.process.kill("SIGINT");
    await Promise.all(runners.map((runner) => withTimeout(runner.ended, 30_000, "a runner's end").catch(() => {})));
    await screen?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  const startRunner = (): Runner => {
    const child = spawn(process.execPath, ["--import", "tsx", RUN], {
      env: { ...screen.env, SABLO_WORLD: folder },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    for (const stream of [child.stdout!, child.stderr!]) stream.on("data", (chunk: Buffer) => (output += chunk));
    const runner = {
      process: child,
      output: () => output,
      ended: new Promise<number | null>((done) => child.once("exit", (code) => done(code))),
    };
    runners.push(runner);
    return runner;
  };
  // A runner whose program shows its window.
  const startedRunner = async (): Promise<Runner> => {
    const runner = startRunner();
    await waitFor(() => (runner.output().includes("starting the program") ? true : undefined), 60_000, "the start");
    await XWindow.find(screen, "Sablo").catch((error: unknown) => {
      throw new Error(`${String(error)}; the world said:\n${runner.output()}`);
    });
    return runner;
  };
  // Every file the running world made for its services (certificate authority, keys, test configuration).
  const servicesDigest = () => {
    const services = join(folder, "tmp/services");
    const hash = createHash("sha256");
    for (const name of readdirSync(services).sort()) hash.update(name).update(readFileSync(join(services, name)));
    return hash.digest("hex");
  };

  let first: Runner;

  it("refuses a second start while a world runs in the folder, saying whose, and leaves that world as it was", async () => {
    first = await startedRunner();
    const digest = servicesDigest();
    const second = startRunner();
    expect(await withTimeout(second.ended, 30_000, "the refused start")).toBe(1);
    expect(second.output().trim().split("\n")).toEqual([
      `world: a world already runs in ${folder} (process ${first.process.pid}); end it first`,
    ]);
    expect(servicesDigest()).toBe(digest);
    expect(first.process.exitCode).toBeNull();
    await XWindow.find(screen, "Sablo");
  }, 120_000);

  it("killed, leaves no process of its world within seconds, and the next start goes ahead", async () => {
    // The world's run marker, read from a process of its desktop (the screen's processes carry another).
    const home = `HOME=${join(folder, "home")}`;
    const marked = descendantsOf(first.process.pid!)
      .map((pid) => environOf(pid))
      .find((environ) => environ.includes(home))
      ?.find((entry) => entry.startsWith(`${RUN_MARKER}=`));
    expect(marked).toBeDefined();
    const runId = marked!.slice(RUN_MARKER.length + 1);
    expect(processesOfRun(runId).length).toBeGreaterThan(2);
    first.process.kill("SIGKILL");
    await waitFor(
      () => (processesOfRun(runId).length === 0 ? true : undefined),
      10_000,
      "the killed world's end",
    ).catch((error: Error) => {
      const left = processesOfRun(runId).map((pid) => readFileSync(`/proc/${pid}/cmdline`, "latin1"));
      throw new Error(`${error.message}: ${left.join(", ")}`);
    });

    const next = await startedRunner();
    next.process.kill("SIGINT");
    expect(await withTimeout(next.ended, 30_000, "the next world's end")).toBe(130);
  }, 120_000);
});
