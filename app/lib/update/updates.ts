import { shutdownDll } from "~/lib/shell/media";
import { restart } from "~/lib/shell/process";
import { check, type Update } from "~/lib/shell/updater";

// The pending update of the given channel, or null when there is nothing newer.
export function checkForUpdate(branch: string): Promise<Update | null> {
  return check({ headers: { "x-branch": branch } });
}

// Releases the media library (the install ends the process without the exit clean-up), downloads and
// installs `update` with its progress in percent (0 to 100) and restarts the program. Any step's failure
// rejects; the library then stays released until the next start.
export async function installUpdate(update: Update, onProgress: (percent: number) => void): Promise<void> {
  await shutdownDll();
  let total = 0;
  let received = 0;
  await update.downloadAndInstall((event) => {
    if (event.event === "Started") {
      if (event.data.contentLength) total = event.data.contentLength;
    } else if (event.event === "Progress") {
      received += event.data.chunkLength;
      const percent = (received / total) * 100;
      if (total > 0 && Number.isFinite(percent)) onProgress(Math.min(100, Math.max(0, percent)));
    } else if (event.event === "Finished") {
      onProgress(100);
      console.log("download finished");
    }
  });
  console.log("update installed");
  await restart();
}
