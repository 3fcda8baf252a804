// The programs the world runs, looked for before anything starts, so that a missing one is said by name
// and nothing is left half started.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";
import { MPRIS_PLAYER, NOTIFICATION_SERVER, SABLO } from "../fakes/desktop/programs";
import { WorldError } from "./world_error";

// Debian's packages of the machine's programs, which `make setup` installs.
const MACHINE_PROGRAMS: Record<string, string> = {
  "dbus-daemon": "dbus",
  "gnome-keyring-daemon": "gnome-keyring",
  gdbus: "libglib2.0-bin",
  gio: "libglib2.0-bin",
  openssl: "openssl",
  curl: "curl",
  ffmpeg: "ffmpeg",
  convert: "imagemagick",
};

const runnable = (path: string) => {
  try {
    accessSync(path, constants.X_OK);
    return true;
  } catch {
    return false;
  }
};

export function checkNeeds(path = process.env.PATH ?? ""): void {
  for (const [program, pkg] of Object.entries(MACHINE_PROGRAMS)) {
    if (!path.split(delimiter).some((folder) => runnable(join(folder, program))))
      throw new WorldError(`${program} is missing (Debian's ${pkg}): \`make setup\` installs it`);
  }
  for (const built of [SABLO, NOTIFICATION_SERVER, MPRIS_PLAYER]) {
    if (!runnable(built)) throw new WorldError(`${built} is missing: \`make build\` builds it`);
  }
}
