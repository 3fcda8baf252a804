import { execFile } from "node:child_process";
import { randomUUID } from "node:crypto";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os, { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { Child, RUN_MARKER, type StartOptions, processesOfRun, sweepRun, waitFor } from "../server/processes";
import {
  type DesktopFolders,
  folderEnvironment,
  makeDesktopFolders,
  startKeyring,
  startSessionBus,
  unmountBelow,
} from "./session";
import { NATIVE } from "./programs";

const run = promisify(execFile);

export interface DesktopOptions {
  // Bare Xvfb has no window manager, so minimize, maximize and focus requests go unanswered.
  windowManager?: boolean;
  // Kept after the run when set (logs, store files); otherwise removed.
  keepFolder?: boolean;
  // The Secret Service on the desktop's bus: "keyring" is a gnome-keyring unlocked with a password, with
  // an empty login keyring; "none" is no Secret Service at all (the bus activates none). Unset, the bus
  // activates the system's as it would for a user.
  secrets?: "keyring" | "none";
}

// Bus services that would answer as a Secret Service once activated.
const SECRET_SERVICES = [
  "org.freedesktop.secrets.service",
  "org.gnome.keyring.service",
  "org.freedesktop.impl.portal.Secret.service",
];
const SYSTEM_SERVICES = "/usr/share/dbus-1/services";

export type Folders = DesktopFolders;

// Desktops not yet stopped. Should the test process end without its clean-up (a worker torn down, an
// interrupt, a time limit), their processes are killed on the way out, since they live in process groups
// of their own.
const running = new Set<Desktop>();
const killRunning = () => {
  for (const desktop of running) desktop.kill();
};
process.once("exit", killRunning);
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"] as const) {
  process.once(signal, () => {
    killRunning();
    process.exit(128 + os.constants.signals[signal]);
  });
}

// A desktop of its own for one test file: fresh HOME and XDG folders, an X server, a session bus and
// optionally a window manager. Everything started inside it carries the run's marker, so `stop` leaves no
// process behind, activated bus services included.
export class Desktop {
  private readonly children: Child[] = [];

  private constructor(
    readonly runId: string,
    readonly folders: Folders,
    readonly env: NodeJS.ProcessEnv,
    private readonly keepFolder: boolean,
  ) {}

  static async start(options: DesktopOptions = {}): Promise<Desktop> {
    const runId = randomUUID();
    const folders = makeDesktopFolders(mkdtempSync(join(tmpdir(), "sablo-e2e-")));
    const env: NodeJS.ProcessEnv = {
      PATH: process.env.PATH,
      LANG: "C.UTF-8",
      ...folderEnvironment(folders),
      // GStreamer's plugin cache lives in XDG_CACHE_HOME; rebuilt for every fresh one it costs seconds per
      // launch, so runs share one, made once and then only read, as a user's launches do. It holds no
      // state of the program, and stays with the build, as a run leaves nothing in the temporary folder.
      GST_REGISTRY: resolve(NATIVE, "../e2e-gstreamer-registry.bin"),
      GST_REGISTRY_UPDATE: "no",
      [RUN_MARKER]: runId,
    };
    const desktop = new Desktop(runId, folders, env, options.keepFolder ?? false);
    running.add(desktop);
    try {
      await desktop.startX();
      await desktop.startBus(options.secrets === "none");
      if (options.secrets === "keyring") await desktop.startKeyring();
      if (options.windowManager) await desktop.startWindowManager();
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
  // dialog without a folder opens there); it is stopped with the desktop.
  spawn(
    name: string,
    command: string,
    args: string[],
    env: NodeJS.ProcessEnv = {},
    pipes: Pick<StartOptions, "extraPipes" | "commandPipes"> = {},
  ): Child {
    const child = Child.start(name, command, args, {
      env: { ...this.env, ...env },
      cwd: this.folders.home,
      log: this.log(name),
      ...pipes,
    });
    this.children.push(child);
    return child;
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

  private startKeyring(): Promise<void> {
    return startKeyring(this.spawn.bind(this), this.env, "e2e-password");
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
    for (const child of this.children.reverse()) await child.stop();
    await sweepRun(this.runId);
    running.delete(this);
    this.removeFolder();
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
    if (this.keepFolder) return;
    unmountBelow(this.folders.root);
    rmSync(this.folders.root, { recursive: true, force: true, maxRetries: 3 });
  }
}
