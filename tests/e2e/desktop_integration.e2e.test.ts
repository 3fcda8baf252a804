import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SABLO, sabloProcesses } from "../../driver/harness";
import { closeMain } from "../../driver/x11";
import { Desktop } from "../../fakes/desktop/desktop";
import { TRAY_HOST } from "../../fakes/desktop/programs";
import { type Child, sleep, waitFor } from "../../fakes/server/processes";
import { programForFile } from "./program";

const run = promisify(execFile);
const ITEM = "org.kde.StatusNotifierItem";
const INSTANCE = "app.moravel.companion";
const SIGN_IN = "moravel://signin/Ek7yQ2xZ";
const LATER_LINK = "moravel://signin/Later";

// The tray host's part: it serves the watcher (a program of its own) and calls the item and its menu.
async function startTrayHost(desktop: Desktop): Promise<string> {
  desktop.spawn("tray-host", TRAY_HOST, []);
  return waitFor(
    () => /registered (\S+)\n/.exec(desktop.readLog("tray-host"))?.[1],
    10_000,
    "the tray icon's registration",
  );
}

function gdbus(desktop: Desktop, ...args: string[]): Promise<string> {
  return run("gdbus", ["call", "--session", ...args], { env: desktop.env, timeout: 5000 }).then((r) => r.stdout);
}

function clickTrayIcon(desktop: Desktop, service: string): Promise<string> {
  return gdbus(
    desktop,
    "--dest",
    service,
    "--object-path",
    "/StatusNotifierItem",
    "--method",
    `${ITEM}.Activate`,
    "0",
    "0",
  );
}

// Chooses the menu entry with this label, as a panel does: the layout gives its id, an event chooses it.
async function chooseTrayMenuItem(desktop: Desktop, service: string, label: string): Promise<void> {
  const menu = ["--dest", service, "--object-path", "/MenuBar"];
  const layout = await gdbus(desktop, ...menu, "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]");
  const entries = [...layout.matchAll(/<\((\d+), \{[^}]*'label': <'([^']*)'>/g)].map((m) => ({
    id: m[1],
    label: m[2],
  }));
  expect(entries.map((e) => e.label)).toEqual([label]);
  await gdbus(desktop, ...menu, "--method", "com.canonical.dbusmenu.Event", entries[0].id, "clicked", "<0>", "0");
}

async function instanceOwner(desktop: Desktop): Promise<number | undefined> {
  const method = "org.freedesktop.DBus.GetConnectionUnixProcessID";
  const reply = await gdbus(
    desktop,
    "--dest",
    "org.freedesktop.DBus",
    "--object-path",
    "/org/freedesktop/DBus",
    "--method",
    method,
    INSTANCE,
  ).catch(() => "");
  const pid = /uint32 (\d+)/.exec(reply)?.[1];
  return pid ? Number(pid) : undefined;
}

function allLogs(desktop: Desktop): string {
  return readdirSync(desktop.folders.logs)
    .map((file) => readFileSync(join(desktop.folders.logs, file), "utf8"))
    .join("\n");
}

async function exitCodeOf(child: Child): Promise<number | null> {
  await waitFor(() => (child.running ? undefined : true), 20_000, `${child.name} to end`);
  return child.process.exitCode;
}

describe("desktop integration of the running program", () => {
  const program = programForFile(() => ({ windowManager: true }));
  let item = "";

  const visibility = () => program().session.execute<string>("return document.visibilityState");
  const waitForVisibility = (state: string) =>
    waitFor(async () => ((await visibility()) === state ? true : undefined), 10_000, `main ${state}`);

  // The page's listener for deep links; what it received is read back with `deepLinks`.
  const listenForDeepLinks = () =>
    program().session.executeAsync(
      `const done = arguments[0];
       window.__deepLinks = [];
       const bridge = window.__SABLO__;
       const handler = bridge.transformCallback((message) => window.__deepLinks.push(message.payload));
       bridge.invoke("plugin:event|listen", { event: "deep-link://new-url", target: { kind: "Any" }, handler }).then(done, done);`,
    );
  const deepLinks = () => program().session.execute<unknown[]>("return window.__deepLinks");

  const secondLaunch = (name: string, args: string[]) => program().desktop.spawn(name, SABLO, args);

  beforeAll(async () => {
    item = await startTrayHost(program().desktop);
    await listenForDeepLinks();
  });

  it("hides main on a close request and keeps running; the tray icon's Activate shows and focuses it", async () => {
    const { desktop, session } = program();
    const owner = await instanceOwner(desktop);
    await closeMain(desktop);
    await waitForVisibility("hidden");

    await clickTrayIcon(desktop, item);
    await waitForVisibility("visible");
    await waitFor(
      async () => ((await session.execute<boolean>("return document.hasFocus()")) ? true : undefined),
      5000,
      "focus",
    );
    // The window shown again is the one instance that was hidden: it ran on meanwhile.
    expect(await instanceOwner(desktop)).toBe(owner);
    expect(sabloProcesses(desktop)).toEqual([owner]);
  });

  it("keeps a one-second interval at its rate while main is hidden", async () => {
    const { desktop, session } = program();
    await session.execute(
      `window.__ticks = [];
       window.__tickTimer = setInterval(() => window.__ticks.push([performance.now(), document.visibilityState]), 1000);`,
    );
    await closeMain(desktop);
    await waitForVisibility("hidden");
    // WebKit starts throttling a hidden page after some seconds: measure well past that.
    await sleep(10_000);
    const ticks = await session.execute<[number, string][]>("clearInterval(window.__tickTimer); return window.__ticks");
    const hidden = ticks.filter(([, state]) => state === "hidden").map(([at]) => at);
    const intervals = hidden.slice(1).map((at, i) => Math.round(at - hidden[i]));
    console.log(`hidden-page intervals (ms): ${intervals.join(", ")}`);
    expect(intervals.length).toBeGreaterThanOrEqual(8);
    for (const interval of intervals) expect(interval).toBeLessThan(1300);
    await clickTrayIcon(desktop, item);
    await waitForVisibility("visible");
  });

  it("hands a second launch's sign-in link to the page, shows main and ends with 0; no line shows the code", async () => {
    const { desktop } = program();
    await closeMain(desktop);
    await waitForVisibility("hidden");

    const second = secondLaunch("second-sign-in", [SIGN_IN]);
    expect(await exitCodeOf(second)).toBe(0);
    await waitFor(async () => ((await deepLinks()).length > 0 ? true : undefined), 5000, "the deep link");
    expect(await deepLinks()).toEqual([[SIGN_IN]]);
    await waitForVisibility("visible");
    expect(await program().session.execute("return window.__SABLO__.invoke('plugin:deep-link|get_current')")).toEqual([
      SIGN_IN,
    ]);

    await waitFor(
      () => (allLogs(desktop).includes("a new app instance was opened with") ? true : undefined),
      5000,
      "the line",
    );
    expect(allLogs(desktop)).not.toContain("Ek7yQ2xZ");
  });

  it.each([
    { name: "no argument", args: [] },
    { name: "two links", args: [SIGN_IN, "moravel://signin/Other"] },
    { name: "another scheme", args: ["https://moravel.example/signin/Ek7yQ2xZ"] },
    { name: "a malformed link", args: ["moravel://sign in/Ek7yQ2xZ"] },
  ])("emits nothing for a second launch with $name and still shows main", async ({ name, args }) => {
    const { desktop } = program();
    await program().session.execute("window.__deepLinks = []");
    await closeMain(desktop);
    await waitForVisibility("hidden");

    const label = `second-${name.replaceAll(" ", "-")}`;
    expect(await exitCodeOf(secondLaunch(label, args))).toBe(0);
    await waitForVisibility("visible");
    // The running instance takes launches in turn and its events reach the page in order, so a link that
    // launch had emitted would come before the next launch's.
    expect(await exitCodeOf(secondLaunch(`${label}-then-a-link`, [LATER_LINK]))).toBe(0);
    await waitFor(async () => ((await deepLinks()).length > 0 ? true : undefined), 5000, "a deep link");
    expect(await deepLinks()).toEqual([[LATER_LINK]]);
  });

  // Last: the driver's session does not survive it.
  it("runs exactly one instance after a restart request", async () => {
    const { desktop, session } = program();
    const before = await instanceOwner(desktop);
    // The new instance writes to the output of the one it replaces.
    const written = desktop.readLog("webdriver").length;
    await session.execute("window.__SABLO__.invoke('plugin:process|restart'); return null").catch(() => {});
    const after = await waitFor(
      async () => {
        const owner = await instanceOwner(desktop);
        return owner !== undefined && owner !== before ? owner : undefined;
      },
      20_000,
      "the new instance",
    );
    // Once the old instance has ended and the new one's page runs, the restart has nothing more to start (and
    // the desktop's end does not cut into the new instance's start of WebKit's processes). The page writes a
    // console line as it starts, which the program writes out under automation.
    await waitFor(
      () => (before !== undefined && sabloProcesses(desktop).includes(before) ? undefined : true),
      20_000,
      "the old instance to end",
    );
    await waitFor(
      () =>
        /^sablo:\/\/localhost\/\S* CONSOLE /m.test(desktop.readLog("webdriver").slice(written)) ? true : undefined,
      20_000,
      "the new instance's page",
    );
    // The new instance runs alone, and it is the one on the bus.
    expect(sabloProcesses(desktop)).toEqual([after]);
    expect(await instanceOwner(desktop)).toBe(after);
  });
});

describe("quitting from the tray menu", () => {
  let desktop: Desktop;
  beforeAll(async () => {
    desktop = await Desktop.start({ windowManager: true });
  });
  afterAll(async () => {
    await desktop?.stop();
  });

  const windowState = () => join(desktop.folders.data, INSTANCE, ".window-state.json");
  const wm = (...args: string[]) => run("wmctrl", args, { env: desktop.env, timeout: 5000 });
  const netState = async () => {
    const { stdout: ids } = await run("xdotool", ["search", "--onlyvisible", "--name", "^Sablo$"], {
      env: desktop.env,
    });
    const { stdout } = await run("xprop", ["-id", ids.trim().split("\n")[0], "_NET_WM_STATE"], { env: desktop.env });
    return stdout;
  };

  it("prints the quit line and ends the program with 0, saving main's state; the next start shows main again", async () => {
    // A state file that is not JSON is ignored at start and replaced at the next save.
    mkdirSync(dirname(windowState()), { recursive: true });
    writeFileSync(windowState(), '{"main": {"width": 9');
    const first = desktop.spawn("sablo", SABLO, []);
    const item = await startTrayHost(desktop);
    await waitFor(
      () => wm("-F", "-r", "Sablo", "-b", "add,maximized_vert,maximized_horz").then(() => true),
      5000,
      "maximize",
    );
    await waitFor(async () => ((await netState()).includes("MAXIMIZED_HORZ") ? true : undefined), 5000, "maximized");
    await closeMain(desktop);
    await chooseTrayMenuItem(desktop, item, "Quit");
    expect(await exitCodeOf(first)).toBe(0);
    expect(desktop.readLog("sablo")).toContain("quit menu item was clicked\n");
    expect(JSON.parse(readFileSync(windowState(), "utf8")).main).toMatchObject({ maximized: true, visible: false });

    // Saved hidden, it still opens shown (else only a second launch could reach it), and maximised.
    const second = desktop.spawn("sablo-again", SABLO, []);
    await waitFor(
      async () => ((await netState()).includes("MAXIMIZED_HORZ") ? true : undefined),
      10_000,
      "main shown maximized",
    );
    second.process.kill("SIGTERM");
    expect(await exitCodeOf(second)).toBe(0);
  });
});
