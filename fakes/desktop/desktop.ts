import { execFile } from "node:child_process";
import { randomUUID } from "node:crypto";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import os, { homedir, tmpdir } from "node:os";
import { isAbsolute, join, resolve } from "node:path";
import { promisify } from "node:util";
import { Child, RUN_MARKER, type StartOptions, processesOfRun, sweepRun, waitFor } from "../server/processes";
import { NATIVE, NOTIFICATION_SERVER } from "./programs";
import {
  type DesktopFolders,
  folderEnvironment,
  makeDesktopFolders,
  startKeyring,
  startSessionBus,
  unmountBelow,
} from "./session";

const run = promisify(execFile);

export interface DesktopOptions {
  // Where its programs show: "own" is an X server of its own (the default), "user" the screen of the
  // user's session (`session`), "none" no screen at all.
  screen?: "own" | "user" | "none";
  // Bare Xvfb has no window manager, so minimize, maximize and focus requests go unanswered.
  windowManager?: boolean;
  // A folder kept between runs, whose runtime and temporary folders start empty; unset, a fresh one below
  // the system's temporary folder, removed after the run unless `keepFolder` is set (logs, store files).
  root?: string;
  keepFolder?: boolean;
  // The Secret Service on the desktop's bus: "keyring" is a gnome-keyring unlocked with a password
  // (`keyringPassword`), with an empty login keyring at first; "none" is no Secret Service at all (the bus
  // activates none). Unset, the bus activates the system's as it would for a user.
  secrets?: "keyring" | "none";
  keyringPassword?: string;
  // A notification server on the bus that records each notification in this file.
  notifications?: string;
  // The user's environment, for its PATH, LANG and, with screen "user", its screen.
  session?: NodeJS.ProcessEnv;
  // A watcher started before anything else and left out of the run (it carries no run marker, so no sweep
  // ends it), which ends the run's processes should the process that started the desktop die; its input
  // is held open until `stop` ends.
  guard?: (runId: string, folders: DesktopFolders) => Child;
}

// Bus services that would answer as a Secret Service once activated.
const SECRET_SERVICES = [
  "org.freedesktop.secrets.service",
  "org.gnome.keyring.service",
  "org.freedesktop.impl.portal.Secret.service",
];
const SYSTEM_SERVICES = "/usr/share/dbus-1/services";

// Throwaway desktops not yet stopped. Should the process end without its clean-up (a test worker torn
// down, an interrupt, a time limit), their processes are killed on the way out, since they live in process
// groups of their own. A kept desktop's owner ends it itself, as the local world does.
const running = new Set<Desktop>();
let guarded = false;
function killOnExit(desktop: Desktop): void {
  running.add(desktop);
  if (guarded) return;
  guarded = true;
  const killRunning = () => {
    for (const each of running) each.kill();
  };
  process.once("exit", killRunning);
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"] as const) {
    process.once(signal, () => {
      killRunning();
      process.exit(128 + os.constants.signals[signal]);
    });
  }
}

// What the user's session needs to reach its screen once HOME and XDG_RUNTIME_DIR are the desktop's: the
// X authority file (Xlib looks in HOME by default) and the Wayland socket (named relative to the runtime
// folder).
function userScreen(session: NodeJS.ProcessEnv): NodeJS.ProcessEnv {
  const { DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR } = session;
  if (!DISPLAY && !WAYLAND_DISPLAY) throw new NoScreenError();
  const env: NodeJS.ProcessEnv = {};
  if (DISPLAY) env.DISPLAY = DISPLAY;
  const authority = XAUTHORITY ?? join(homedir(), ".Xauthority");
  if (existsSync(authority)) env.XAUTHORITY = authority;
  if (WAYLAND_DISPLAY)
    env.WAYLAND_DISPLAY = isAbsolute(WAYLAND_DISPLAY) ? WAYLAND_DISPLAY : join(XDG_RUNTIME_DIR ?? "", WAYLAND_DISPLAY);
  return env;
}

export class NoScreenError extends Error {
  constructor() {
    super("the user's session has no display");
  }
}

// A step of the start that needs a program of the machine; its failure names the program.
export class MissingProgramError extends Error {
  constructor(
    readonly program: string,
    cause: unknown,
  ) {
    super(`${program} could not be started (${String(cause)})`);
  }
}

async function needing<T>(program: string, step: () => Promise<T>): Promise<T> {
  try {
    return await step();
  } catch (error) {
    throw new MissingProgramError(program, error);
  }
}

// A kept desktop's folders below `root`. Sockets and temporary files of a run that was killed are of no use
// to the next one, so those two folders start empty.
function keptFolders(root: string): DesktopFolders {
  for (const passing of ["runtime", "tmp"].map((name) => join(root, name))) {
    unmountBelow(passing);
    rmSync(passing, { recursive: true, force: true });
  }
  return makeDesktopFolders(root);
}

// A desktop of its own for a test file, a benchmark or the local world: its own HOME and XDG folders, a
// screen, a session bus, a keyring and a notification recorder as asked. Everything started inside it
// carries the run's marker, so `stop` leaves no process behind, activated bus services included.
export class Desktop {
  private readonly children: Child[] = [];
  private readonly stopping: (() => void)[] = [];

  private constructor(
    readonly runId: string,
    readonly folders: DesktopFolders,
    readonly env: NodeJS.ProcessEnv,
    private readonly keepFolder: boolean,
    private readonly guard?: Child,
  ) {}

  static async start(options: DesktopOptions = {}): Promise<Desktop> {
    const { screen = "own", session = process.env } = options;
    const screenEnv = screen === "user" ? userScreen(session) : {};
    const fresh = options.root === undefined;
    const folders = fresh ? makeDesktopFolders(mkdtempSync(join(tmpdir(), "sablo-e2e-"))) : keptFolders(options.root!);
    const runId = randomUUID();
    const env: NodeJS.ProcessEnv = {
      PATH: session.PATH,
      // A person reads what shows on their own screen in their language.
      LANG: screen === "user" ? (session.LANG ?? "C.UTF-8") : "C.UTF-8",
      ...screenEnv,
      ...folderEnvironment(folders),
      // GStreamer's plugin cache lives in XDG_CACHE_HOME; rebuilt for every fresh one it costs seconds per
      // launch, so runs share one, made once and then only read, as a user's launches do. It holds no
      // state of the program, and stays with the build, as a run leaves nothing in the temporary folder.
      ...(fresh && { GST_REGISTRY: resolve(NATIVE, "../e2e-gstreamer-registry.bin"), GST_REGISTRY_UPDATE: "no" }),
      [RUN_MARKER]: runId,
    };
    const guard = options.guard?.(runId, folders);
    const desktop = new Desktop(runId, folders, env, !fresh || (options.keepFolder ?? false), guard);
    if (fresh) killOnExit(desktop);
    try {
      if (screen === "own") await desktop.startX();
      await needing("dbus-daemon", () => desktop.startBus(options.secrets === "none"));
      if (options.secrets === "keyring")
        await needing("gnome-keyring-daemon", () =>
          startKeyring(desktop.spawn.bind(desktop), desktop.env, options.keyringPassword ?? "e2e-password"),
        );
      if (options.notifications) await desktop.startNotifications(options.notifications);
      if (screen === "own" && options.windowManager) await desktop.startWindowManager();
    } catch (error) {
      await desktop.stop();
      throw error;
    }
    return desktop;
  }

  log(name: string): string {
    return join(this.folders.logs, `${name}.log`);
  }

  // What a child wrote to its log so far ("" before it wrote anything).
  readLog(name: string): string {
    try {
      return readFileSync(this.log(name), "utf8");
    } catch {
      return "";
    }
  }

  // Starts a child inside this desktop, in its home folder as a session's programs start (a save
  // dialog without a folder opens there), writing to logs/NAME.log unless `log` names another file; it is
  // stopped with the desktop.
  spawn(
    name: string,
    command: string,
    args: string[],
    env: NodeJS.ProcessEnv = {},
    options: Partial<Pick<StartOptions, "extraPipes" | "commandPipes" | "log">> = {},
  ): Child {
    const child = Child.start(name, command, args, {
      env: { ...this.env, ...env },
      cwd: this.folders.home,
      log: this.log(name),
      ...options,
    });
    this.children.push(child);
    return child;
  }

  // Runs when the desktop stops, before its programs end.
  onStop(action: () => void): void {
    this.stopping.push(action);
  }

  private async startX(): Promise<void> {
    // -displayfd picks a free display and writes its number once the server accepts clients.
    const xvfb = this.spawn(
      "xvfb",
      "Xvfb",
      ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
      {},
      { extraPipes: 1 },
    );
    this.env.DISPLAY = `:${await xvfb.readLine(3, 10_000)}`;
  }

  private async startBus(withoutSecrets: boolean): Promise<void> {
    const spawn = this.spawn.bind(this);
    const config = withoutSecrets ? ["--config-file", this.busConfigWithoutSecrets()] : undefined;
    this.env.DBUS_SESSION_BUS_ADDRESS = await startSessionBus(spawn, config);
  }

  // A session bus like the standard one whose activatable services are the system's but the Secret Service.
  private busConfigWithoutSecrets(): string {
    const services = join(this.folders.root, "bus-services");
    mkdirSync(services, { recursive: true });
    for (const name of readdirSync(SYSTEM_SERVICES)) {
      if (!SECRET_SERVICES.includes(name)) copyFileSync(join(SYSTEM_SERVICES, name), join(services, name));
    }
    const config = join(this.folders.root, "bus.conf");
    writeFileSync(
      config,
      `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=${this.folders.runtime}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>${services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
    );
    return config;
  }

  private async startNotifications(record: string): Promise<void> {
    const server = this.spawn("notifications", NOTIFICATION_SERVER, [record], {}, { commandPipes: true });
    await needing("the notification server", async () => {
      const said = await server.readLine(1, 10_000);
      if (said !== "ready") throw new Error(said);
    });
  }

  private async startWindowManager(): Promise<void> {
    this.spawn("openbox", "openbox", ["--sm-disable"]);
    await waitFor(
      async () => {
        const { stdout } = await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { env: this.env, timeout: 2000 });
        return stdout.includes("window id") ? true : undefined;
      },
      10_000,
      "openbox",
    );
  }

  async stop(): Promise<void> {
    for (const action of this.stopping) action();
    for (const child of this.children.reverse()) await child.stop();
    await sweepRun(this.runId);
    running.delete(this);
    this.removeFolder();
    this.guard?.process.stdin?.end();
  }

  // At once and without waiting, for a process that is about to end.
  kill(): void {
    for (const child of this.children) child.kill();
    for (const pid of processesOfRun(this.runId)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // ended meanwhile
      }
    }
    this.removeFolder();
  }

  private removeFolder(): void {
    unmountBelow(this.folders.root);
    if (this.keepFolder) return;
    rmSync(this.folders.root, { recursive: true, force: true, maxRetries: 3 });
  }
}
