// The session services a desktop of our own starts for the program: its session bus and an unlocked
// keyring on it. The tests' desktops and the local world both start them this way.
import { execFile, execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { type Child, type StartOptions, waitFor } from "../server/processes";

const run = promisify(execFile);

// A desktop's own folders: HOME with its XDG folders, the runtime folder, TMPDIR (so that what a run leaves
// there can be looked at) and the logs of what it started.
export interface DesktopFolders {
  root: string;
  home: string;
  data: string;
  config: string;
  cache: string;
  runtime: string;
  tmp: string;
  logs: string;
}

// The folders of a desktop below `root`, made readable by the user alone.
export function makeDesktopFolders(root: string): DesktopFolders {
  const home = join(root, "home");
  const folders = {
    root,
    home,
    data: join(home, ".local/share"),
    config: join(home, ".config"),
    cache: join(home, ".cache"),
    runtime: join(root, "runtime"),
    tmp: join(root, "tmp"),
    logs: join(root, "logs"),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true, mode: 0o700 });
  return folders;
}

// What a desktop's programs find of its folders in their environment.
export function folderEnvironment(folders: DesktopFolders): NodeJS.ProcessEnv {
  return {
    HOME: folders.home,
    XDG_DATA_HOME: folders.data,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    XDG_RUNTIME_DIR: folders.runtime,
    TMPDIR: folders.tmp,
    // No accessibility bus: it would start another daemon per run, which nothing here reads.
    NO_AT_BRIDGE: "1",
  };
}

// Starts a child on the desktop (its environment, folders and log) and stops it with the desktop.
export type SpawnOnDesktop = (
  name: string,
  command: string,
  args: string[],
  env?: NodeJS.ProcessEnv,
  pipes?: Pick<StartOptions, "extraPipes" | "commandPipes">,
) => Child;

// A dbus-daemon with the given configuration arguments (default: the standard session bus's); resolves to
// its address once it accepts clients.
export async function startSessionBus(spawn: SpawnOnDesktop, config: string[] = ["--session"]): Promise<string> {
  const bus = spawn("dbus", "dbus-daemon", [...config, "--nofork", "--print-address=3"], {}, { extraPipes: 1 });
  return bus.readLine(3, 10_000);
}

// gnome-keyring's Secret Service on the desktop's bus, unlocked as a user's login unlocks it: the password
// comes on standard input. Its keyrings live in the desktop's XDG data folder.
export async function startKeyring(spawn: SpawnOnDesktop, env: NodeJS.ProcessEnv, password: string): Promise<void> {
  const keyring = spawn(
    "keyring",
    "sh",
    ["-c", 'printf %s "$KEYRING_PASSWORD" | exec gnome-keyring-daemon --foreground --unlock --components=secrets'],
    { KEYRING_PASSWORD: password },
  );
  await waitFor(
    async () => {
      if (!keyring.running) throw new Error("gnome-keyring-daemon ended");
      const { stdout } = await run(
        "gdbus",
        [
          "call",
          "--session",
          "--dest",
          "org.freedesktop.DBus",
          "--object-path",
          "/org/freedesktop/DBus",
          "--method",
          "org.freedesktop.DBus.NameHasOwner",
          "org.freedesktop.secrets",
        ],
        { env, timeout: 2000 },
      );
      return stdout.includes("true") ? true : undefined;
    },
    10_000,
    "the keyring",
  );
}

// The document portal mounts a file system in a desktop's runtime folder; one whose server was killed stays
// mounted, dead, and would block the folder's removal.
export function unmountBelow(root: string): void {
  const mounts = readFileSync("/proc/self/mounts", "utf8")
    .split("\n")
    .map((line) => line.split(" ")[1] ?? "")
    .filter((mount) => mount.startsWith(`${root}/`));
  for (const mount of mounts) {
    try {
      execFileSync("fusermount3", ["-u", "-z", mount], { stdio: "ignore", timeout: 5000 });
    } catch {
      // not a FUSE mount of ours, or already gone
    }
  }
}
