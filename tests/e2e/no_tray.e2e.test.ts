import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { promisify } from "node:util";
import { afterEach, describe, expect, it } from "vitest";
import { Launched, SABLO } from "../../driver/harness";
import { clickOn, pageValue } from "../../driver/page";
import { closeMain, XWindow } from "../../driver/x11";
import { Desktop } from "../../fakes/desktop/desktop";
import { TRAY_HOST } from "../../fakes/desktop/programs";
import { type Child, processesOfRun, waitFor } from "../../fakes/server/processes";

const run = promisify(execFile);
const CLOSED_LINE = "the window was closed and no tray host is there, so the program quits";

// The program and the web processes it started, by their executables.
function programProcesses(desktop: Desktop): number[] {
  return processesOfRun(desktop.runId).filter((pid) => {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0")[0]!;
      return command === SABLO || /\/WebKit\w*Process$/.test(command);
    } catch {
      return false;
    }
  });
}

// Once the program has ended, none of its processes is left.
async function nothingLeft(desktop: Desktop): Promise<void> {
  await waitFor(() => (programProcesses(desktop).length === 0 ? true : undefined), 20_000, "no process left");
}

async function exitCodeOf(child: Child): Promise<number | null> {
  await waitFor(() => (child.running ? undefined : true), 20_000, `${child.name} to end`);
  return child.process.exitCode;
}

// A close request as a task bar sends it: the window manager passes it to the window as WM_DELETE_WINDOW.

const mainShown = async (desktop: Desktop) => {
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", "^Sablo$"], {
    env: desktop.env,
  }).catch(() => ({ stdout: "" }));
  return stdout.trim() !== "";
};

const untilShown = (desktop: Desktop, shown: boolean) =>
  waitFor(async () => ((await mainShown(desktop)) === shown ? true : undefined), 10_000, `main shown: ${shown}`);

// How often the program has read the watcher's answer `host` so far (the fake writes a line each time).
const answers = (desktop: Desktop, host: boolean) =>
  desktop
    .readLog("tray-host")
    .split("\n")
    .filter((line) => line === `asked: host ${host}`).length;

describe("closing the window with no tray to come back from", () => {
  let desktop: Desktop | undefined;
  let launched: Launched | undefined;
  afterEach(async () => {
    await (launched ?? desktop)?.stop();
    launched = desktop = undefined;
  });

  // The media bridge's clean exit follows, which the tray's Quit takes too.
  const quitLines = (log: string) => {
    const lines = log.split("\n");
    return [lines.indexOf(CLOSED_LINE) >= 0, lines.indexOf("Exiting app") > lines.indexOf(CLOSED_LINE)];
  };

  it("ends the program with 0 through the exit path of Quit when no watcher runs", async () => {
    desktop = await Desktop.start({ windowManager: true });
    const sablo = desktop.spawn("sablo", SABLO, []);
    await XWindow.find(desktop, "Sablo");
    await closeMain(desktop);
    expect(await exitCodeOf(sablo)).toBe(0);
    expect(quitLines(desktop.readLog("sablo"))).toEqual([true, true]);
    await nothingLeft(desktop);
  });

  it("ends the program from the title bar's close button too", async () => {
    launched = await Launched.program({ windowManager: true });
    const { session } = launched;
    desktop = launched.desktop;
    await pageValue(session, "the title bar", "return !!document.querySelector('[aria-label=Close]')");
    const main = await XWindow.find(desktop, "Sablo");
    await main.activate();
    await clickOn(session, main, "[aria-label=Close]");
    await nothingLeft(desktop);
    expect(quitLines(desktop.readLog("webdriver"))).toEqual([true, true]);
  });

  it("hides the window while a tray host is registered and quits again once it left", async () => {
    desktop = await Desktop.start({ windowManager: true });
    const tray = desktop.spawn("tray-host", TRAY_HOST, ["--no-host"]);
    const sablo = desktop.spawn("sablo", SABLO, []);
    await waitFor(() => (answers(desktop!, false) > 0 ? true : undefined), 10_000, "the program's question");
    await untilShown(desktop, true);

    // A panel with a tray starts: the watcher says so, and the program asks again.
    tray.process.kill("SIGUSR1");
    await waitFor(() => (answers(desktop!, true) > 0 ? true : undefined), 10_000, "the host seen");
    await closeMain(desktop);
    await untilShown(desktop, false);
    expect(sablo.running).toBe(true);

    // A second launch shows it again; the tray leaves, and closing quits.
    expect(await exitCodeOf(desktop.spawn("second", SABLO, []))).toBe(0);
    await untilShown(desktop, true);
    const before = answers(desktop, false);
    tray.process.kill("SIGUSR2");
    await waitFor(() => (answers(desktop!, false) > before ? true : undefined), 10_000, "the host's leave seen");
    await closeMain(desktop);
    expect(await exitCodeOf(sablo)).toBe(0);
    await nothingLeft(desktop);
  });
});
