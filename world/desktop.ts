// The world's desktop: folders of its own under build/world (kept between runs), its own session bus with an
// unlocked keyring and a notification server that prints, and a system browser that plays the website's
// sign-in. The user's own desktop lends only its screen.
import { randomBytes, randomUUID } from "node:crypto";
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { isAbsolute, join, resolve } from "node:path";
import { NOTIFICATION_SERVER } from "../fakes/desktop/programs";
import { recordedLines } from "../fakes/desktop/recorded_lines";
import {
  type DesktopFolders,
  folderEnvironment,
  makeDesktopFolders,
  startKeyring,
  startSessionBus,
  unmountBelow,
} from "../fakes/desktop/session";
import { type SignInPart, SystemBrowser } from "../fakes/desktop/system_browser";
import { Child, RUN_MARKER, type StartOptions, sweepRun } from "../fakes/server/processes";
import { WorldError } from "./world_error";

const GUARD = resolve(import.meta.dirname, "guard.ts");

// The desktop's folders below `root`. Sockets and temporary files of a run that was killed are of no use to
// the next one, so those two folders start empty.
function worldFolders(root: string): DesktopFolders {
  for (const passing of ["runtime", "tmp"].map((name) => join(root, name))) {
    unmountBelow(passing);
    rmSync(passing, { recursive: true, force: true });
  }
  return makeDesktopFolders(root);
}

// What the user's session needs to reach its screen once HOME and XDG_RUNTIME_DIR are the world's: the
// X authority file (Xlib looks in HOME by default) and the Wayland socket (named relative to the runtime
// folder).
function screenEnvironment(session: NodeJS.ProcessEnv): NodeJS.ProcessEnv {
  const { DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR } = session;
  if (!DISPLAY && !WAYLAND_DISPLAY)
    throw new WorldError("no display to show the program on: `xvfb-run make run` runs it on a virtual screen");
  const env: NodeJS.ProcessEnv = {};
  if (DISPLAY) env.DISPLAY = DISPLAY;
  const authority = XAUTHORITY ?? join(homedir(), ".Xauthority");
  if (existsSync(authority)) env.XAUTHORITY = authority;
  if (WAYLAND_DISPLAY)
    env.WAYLAND_DISPLAY = isAbsolute(WAYLAND_DISPLAY) ? WAYLAND_DISPLAY : join(XDG_RUNTIME_DIR ?? "", WAYLAND_DISPLAY);
  return env;
}

// The world keyring's password, made on its first run and kept beside it, readable by the user alone: the
// keyring holds only the stand-in's token.
function keyringPassword(folders: DesktopFolders): string {
  const file = join(folders.root, "keyring-password");
  if (!existsSync(file)) writeFileSync(file, randomBytes(16).toString("hex"), { mode: 0o600 });
  return readFileSync(file, "utf8");
}

export class WorldDesktop {
  private readonly children: Child[] = [];
  private readonly timers: NodeJS.Timeout[] = [];

  private constructor(
    readonly runId: string,
    readonly folders: DesktopFolders,
    readonly env: NodeJS.ProcessEnv,
    private readonly guard: Child,
  ) {}

  // The guard that ends the run's processes once this process is gone, started before any of them. It
  // carries no run marker, so no sweep of the run ends it; its input pipe is held open until `stop`.
  private static startGuard(runId: string, folders: DesktopFolders): Child {
    return Child.start("guard", process.execPath, ["--import", "tsx", GUARD, runId, folders.runtime], {
      env: { PATH: process.env.PATH },
      cwd: resolve(import.meta.dirname, ".."),
      log: join(folders.logs, "guard.log"),
      commandPipes: true,
    });
  }

  // The desktop with its bus, keyring and notification server, showing on the screen of `session` (the
  // user's environment); `say` prints for the world.
  static async start(root: string, say: (line: string) => void, session = process.env): Promise<WorldDesktop> {
    const screen = screenEnvironment(session);
    const folders = worldFolders(root);
    const runId = randomUUID();
    const env: NodeJS.ProcessEnv = {
      PATH: session.PATH,
      LANG: session.LANG ?? "C.UTF-8",
      ...screen,
      ...folderEnvironment(folders),
      [RUN_MARKER]: runId,
    };
    const desktop = new WorldDesktop(runId, folders, env, WorldDesktop.startGuard(runId, folders));
    try {
      desktop.env.DBUS_SESSION_BUS_ADDRESS = await desktop.required("dbus-daemon", () =>
        startSessionBus(desktop.spawn.bind(desktop)),
      );
      await desktop.required("gnome-keyring-daemon", () =>
        startKeyring(desktop.spawn.bind(desktop), desktop.env, keyringPassword(folders)),
      );
      await desktop.startNotifications(say);
    } catch (error) {
      await desktop.stop();
      throw error;
    }
    return desktop;
  }

  // Starts a child on this desktop, in its home folder, writing to logs/NAME.log unless `log` names another
  // file; it is stopped with the desktop.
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
      log: join(this.folders.logs, `${name}.log`),
      ...options,
    });
    this.children.push(child);
    return child;
  }

  // The desktop's handler of http and https addresses: it signs in at once for the sign-in page and tells
  // the terminal of every other address, which a browser would have opened.
  installBrowser(signIn: SignInPart, say: (line: string) => void): void {
    const browser = SystemBrowser.install(this.folders, signIn);
    this.tellNewLines(
      () => browser.opened(),
      (address) => say(`the browser opens ${address}`),
    );
  }

  async stop(): Promise<void> {
    for (const timer of this.timers) clearInterval(timer);
    for (const child of this.children.reverse()) await child.stop();
    await sweepRun(this.runId);
    unmountBelow(this.folders.runtime);
    this.guard.process.stdin?.end();
  }

  // Runs a start-up step that needs a program of the machine; its absence is said by name.
  private async required<T>(program: string, step: () => Promise<T>): Promise<T> {
    try {
      return await step();
    } catch (error) {
      throw new WorldError(`${program} could not be started (${String(error)}): run \`make setup\` to install it`);
    }
  }

  // Passes each line that a recording adds from now on, looked at twice a second while the world runs.
  private tellNewLines(read: () => string[], tell: (line: string) => void): void {
    let told = read().length;
    const timer = setInterval(() => {
      const lines = read();
      for (const line of lines.slice(told)) tell(line);
      told = lines.length;
    }, 500);
    timer.unref();
    this.timers.push(timer);
  }

  // The notification server records each notification; the terminal shows them.
  private async startNotifications(say: (line: string) => void): Promise<void> {
    const record = join(this.folders.logs, "notifications.jsonl");
    const server = this.spawn("notifications", NOTIFICATION_SERVER, [record], {}, { commandPipes: true });
    await this.required("the notification server", async () => {
      const said = await server.readLine(1, 10_000);
      if (said !== "ready") throw new Error(said);
    });
    this.tellNewLines(
      () => recordedLines(record),
      (line) => {
        const { summary, body } = JSON.parse(line) as { summary: string; body: string };
        say(`notification: ${summary}${body ? ` (${body})` : ""}`);
      },
    );
  }
}
