// The world's desktop: folders of its own under build/world (kept between runs), its own session bus with an
// unlocked keyring and a notification server whose notifications the terminal shows, and a system browser
// that plays the website's sign-in. The user's own desktop lends only its screen.
import { randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { Desktop, MissingProgramError, NoScreenError } from "../fakes/desktop/desktop";
import { recordedLines } from "../fakes/desktop/recorded_lines";
import type { DesktopFolders } from "../fakes/desktop/session";
import { type SignInPart, SystemBrowser } from "../fakes/desktop/system_browser";
import { Child } from "../fakes/server/processes";
import { WorldError } from "./world_error";

const GUARD = resolve(import.meta.dirname, "guard.ts");

// The guard that ends the run's processes once this process is gone (guard.ts).
function startGuard(runId: string, folders: DesktopFolders): Child {
  return Child.start("guard", process.execPath, ["--import", "tsx", GUARD, runId, folders.runtime], {
    env: { PATH: process.env.PATH },
    cwd: resolve(import.meta.dirname, ".."),
    log: join(folders.logs, "guard.log"),
    commandPipes: true,
  });
}

// The world keyring's password, made on its first run and kept beside it, readable by the user alone: the
// keyring holds only the stand-in's token.
function keyringPassword(root: string): string {
  const file = join(root, "keyring-password");
  if (!existsSync(file)) {
    mkdirSync(root, { recursive: true, mode: 0o700 });
    writeFileSync(file, randomBytes(16).toString("hex"), { mode: 0o600 });
  }
  return readFileSync(file, "utf8");
}

// Passes each line that a recording adds from now on, looked at twice a second while the desktop runs.
function tellNewLines(desktop: Desktop, read: () => string[], tell: (line: string) => void): void {
  let told = read().length;
  const timer = setInterval(() => {
    const lines = read();
    for (const line of lines.slice(told)) tell(line);
    told = lines.length;
  }, 500);
  timer.unref();
  desktop.onStop(() => clearInterval(timer));
}

// The desktop with its bus, keyring and notification server, showing on the screen of `session` (the
// user's environment); `say` prints for the world.
export async function startWorldDesktop(
  root: string,
  say: (line: string) => void,
  session = process.env,
): Promise<Desktop> {
  const notifications = join(root, "logs", "notifications.jsonl");
  let desktop: Desktop;
  try {
    desktop = await Desktop.start({
      screen: "user",
      session,
      root,
      secrets: "keyring",
      keyringPassword: keyringPassword(root),
      notifications,
      guard: startGuard,
    });
  } catch (error) {
    if (error instanceof NoScreenError)
      throw new WorldError("no display to show the program on: `xvfb-run make run` runs it on a virtual screen");
    if (error instanceof MissingProgramError)
      throw new WorldError(`${error.message}: run \`make setup\` to install it`);
    throw error;
  }
  tellNewLines(
    desktop,
    () => recordedLines(notifications),
    (line) => {
      const { summary, body } = JSON.parse(line) as { summary: string; body: string };
      say(`notification: ${summary}${body ? ` (${body})` : ""}`);
    },
  );
  return desktop;
}

// The desktop's handler of http and https addresses: it signs in at once for the sign-in page and tells
// the terminal of every other address, which a browser would have opened.
export function installBrowser(desktop: Desktop, signIn: SignInPart, say: (line: string) => void): void {
  const browser = SystemBrowser.install(desktop.folders, signIn);
  tellNewLines(
    desktop,
    () => browser.opened(),
    (address) => say(`the browser opens ${address}`),
  );
}
