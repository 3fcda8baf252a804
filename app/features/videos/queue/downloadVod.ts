import { videoDuration } from "~/features/videos/lib/duration";
import { httpsAddress, UNSUPPORTED_ADDRESS } from "~/features/videos/lib/httpsAddress";
import { errorText } from "~/lib/errorText";
import { listen, type UnlistenFn } from "~/lib/shell/event";
import { sendNotification } from "~/lib/shell/notification";
import { DOWNLOAD_PROGRESS, processVideo, showFile } from "~/lib/shell/videos";
import type { ReportProgress } from "./queueJob";

// What the download dialog hands a download job.
export interface DownloadVodPayload {
  url: string;
  title: string;
  // Milliseconds, as Kick gives it.
  duration: number;
  // The address `process_video` downloads: the chosen variant, or the clip itself.
  selectedQuality: string;
  savePath: string;
}

// The desktop hears of a download that failed, as it hears of one that finished; its card keeps the reason.
export function notifyDownloadFailed(payload: DownloadVodPayload): void {
  void sendNotification({ title: "Download Failed", body: `${payload.title} could not be downloaded` }).catch(() => {});
}

const progressMessage = (percent: number) => (percent > 90 ? "Processing video file..." : "Downloading video file...");

// Runs one download through `process_video`, following its "download-progress" events. The events carry
// no download id; the type's limit of one running download is what ties them to this job.
export async function downloadVod(payload: DownloadVodPayload, report: ReportProgress): Promise<void> {
  report({ current: 0, total: 100, message: "Starting download..." });
  let unlisten: UnlistenFn | undefined;
  let ended = false;
  const endSubscription = () => {
    if (ended) return;
    ended = true;
    unlisten?.();
  };
  try {
    const m3u8Url = httpsAddress(payload.selectedQuality);
    if (!m3u8Url) throw UNSUPPORTED_ADDRESS;
    let finished = false;
    unlisten = await listen<number>(DOWNLOAD_PROGRESS, ({ payload: percent }) => {
      if (finished) return;
      report({ current: percent, total: 100, message: progressMessage(percent) });
      if (percent !== 100) return;
      finished = true;
      void (async () => {
        await sendNotification({
          title: "Download Complete",
          body: `${payload.title} has been downloaded successfully`,
        }).catch(() => {});
        await showFile(payload.savePath).catch(() => {});
        endSubscription();
      })();
    });
    await processVideo(m3u8Url, payload.savePath, videoDuration(payload.duration) / 1000);
  } catch (reason) {
    endSubscription();
    const message = `Download failed: ${errorText(reason)}`;
    console.error(message);
    throw new Error(message, { cause: reason });
  }
}
