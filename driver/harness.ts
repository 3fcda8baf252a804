import { existsSync, readFileSync } from "node:fs";
import { Desktop, type DesktopOptions } from "../fakes/desktop/desktop";
import { SABLO } from "../fakes/desktop/programs";
import { IDENTIFIER, appDataFolderIn, placeStoreFiles } from "../fakes/desktop/store_files";
import type { Certificates } from "../fakes/server/certificates";
import { freePort, processesOfRun, waitFor } from "../fakes/server/processes";
import { writeStandInConfig } from "../fakes/server/test_config";
import { type BrowserOptions, type Session, WebDriver } from "./webdriver";

export { SABLO };
// The program's version, from the one place that sets it.
export { version as VERSION } from "../config/app.json";
export const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
// Every end-to-end file drives the built program: without it they fail here instead of passing by skipping.
if (!existsSync(SABLO)) throw new Error(`build the program first (make build): ${SABLO} is missing`);
export { IDENTIFIER };

// The program's application data folder on a desktop (store files, window state, converter).
export function appDataFolder(desktop: Desktop): string {
  return appDataFolderIn(desktop.folders.data);
}

// The program's own processes on this desktop (WebKit's helpers left out).
export function sabloProcesses(desktop: Desktop): number[] {
  return processesOfRun(desktop.runId).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0")[0] === SABLO;
    } catch {
      return false;
    }
  });
}

export interface LaunchOptions extends DesktopOptions {
  browser: BrowserOptions;
  // Added to the environment of the driver and so of the browser it starts; made once the desktop's
  // folders exist.
  env?: (desktop: Desktop) => Promise<NodeJS.ProcessEnv>;
}

export interface ProgramOptions extends DesktopOptions {
  // Services that fakes stand in for, by name; every other service is sent to a dead loopback port.
  services?: Record<string, string>;
  // The fakes' certificates, when they speak TLS.
  certificates?: Certificates;
  // Another copy of the program (default: the one built).
  binary?: string;
  // Store files placed in the application data folder before the start, by file name; each value is
  // written as JSON (a string as it is, for files that must not parse).
  storeFiles?: Record<string, unknown>;
  // Runs once the desktop's folders exist, before the program starts: for files elsewhere in them.
  beforeStart?: (desktop: Desktop) => void | Promise<void>;
  // Added to the program's environment, and so to its web processes' (benchmarks: the engine's own logs).
  environment?: NodeJS.ProcessEnv;
}

// One launched browser or program on a desktop of its own, driven through WebKitWebDriver.
export class Launched {
  private constructor(
    readonly desktop: Desktop,
    readonly driver: WebDriver,
    readonly driverPid: number,
    readonly session: Session,
    // When the new-session request, which makes the driver start the browser, was sent (epoch ms).
    readonly launchedAt: number,
    // What was added to the driver's environment and so to the browser's, for a start of the same profile
    // without the driver.
    readonly env: NodeJS.ProcessEnv,
  ) {}

  static async start(options: LaunchOptions): Promise<Launched> {
    const desktop = await Desktop.start(options);
    try {
      const port = await freePort();
      const driver = new WebDriver(`http://127.0.0.1:${port}`);
      const env = options.env ? await options.env(desktop) : {};
      const child = desktop.spawn("webdriver", "WebKitWebDriver", [`--port=${port}`], env);
      await waitFor(() => driver.ready().then((ready) => (ready ? true : undefined)), 10_000, "WebKitWebDriver");
      const launchedAt = Date.now();
      const session = await driver.newSession(options.browser);
      return new Launched(desktop, driver, child.pid, session, launchedAt, env);
    } catch (error) {
      await desktop.stop();
      throw error;
    }
  }

  // The program itself: it accepts the driver's automation only with SABLO_AUTOMATION=1, and takes its
  // service addresses and the fakes' CA from the file that SABLO_TEST_CONFIG names.
  static program(options: ProgramOptions = {}): Promise<Launched> {
    const env = async (desktop: Desktop) => {
      if (options.storeFiles) placeStoreFiles(desktop.folders.data, options.storeFiles);
      await options.beforeStart?.(desktop);
      const config = await writeStandInConfig(desktop.folders.root, options.services ?? {}, options.certificates);
      return { ...options.environment, SABLO_AUTOMATION: "1", SABLO_TEST_CONFIG: config };
    };
    return Launched.start({ ...options, env, browser: { binary: options.binary ?? SABLO, args: ["--automation"] } });
  }

  async stop(): Promise<void> {
    await this.session.delete().catch(() => {});
    await this.desktop.stop();
  }
}
