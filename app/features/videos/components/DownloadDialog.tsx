import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button } from "~/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "~/components/ui/dialog";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "~/components/ui/select";
import { ffmpegStatusQuery, playlistsQuery } from "~/features/videos/api/queries";
import { formatVariantLabel } from "~/features/videos/lib/formatVariantLabel";
import { httpsAddress, UNSUPPORTED_ADDRESS } from "~/features/videos/lib/httpsAddress";
import type { DownloadVodPayload } from "~/features/videos/queue/downloadVod";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { errorText } from "~/lib/errorText";
import { save } from "~/lib/shell/dialog";
import { cancelDownload } from "~/lib/shell/videos";
import { FfmpegConsentPanel } from "./FfmpegConsentPanel";

export interface DownloadDialogProps {
  isOpen: boolean;
  onClose: () => void;
  url: string;
  title: string;
  duration: number;
  noQualityCheck?: boolean;
}

// Downloads one Kick video into an MP4 file: makes sure the converter is there (asking first), offers a
// broadcast's qualities, asks for the file and queues the job. The content mounts afresh on each
// opening, so no choice or error outlives a closing.
export function DownloadDialog(props: DownloadDialogProps) {
  return (
    <Dialog open={props.isOpen} onOpenChange={(open) => !open && props.onClose()}>
      <DialogContent className="rounded-lg border-0 sm:max-w-[425px]">
        <DownloadDialogBody {...props} />
      </DialogContent>
    </Dialog>
  );
}

function DownloadDialogBody(props: DownloadDialogProps) {
  const status = useQuery(ffmpegStatusQuery(props.isOpen));
  return (
    <>
      <DialogHeader>
        <DialogTitle>Download Video</DialogTitle>
        <DialogDescription>
          {props.noQualityCheck ? "Click download to download the clip." : "Select quality you would like to download."}
        </DialogDescription>
      </DialogHeader>
      {status.data?.is_available ? <DownloadPart {...props} /> : <FfmpegConsentPanel />}
    </>
  );
}

function DownloadPart({ isOpen, onClose, url, title, duration, noQualityCheck = false }: DownloadDialogProps) {
  const address = httpsAddress(url);
  const playlists = useQuery(playlistsQuery(url, noQualityCheck, address, isOpen));
  const [quality, setQuality] = useState("");
  const [startError, setStartError] = useState<string>();
  const selectedQuality = noQualityCheck ? address : quality || undefined;

  const start = async (chosen: string) => {
    try {
      const savePath = await save({ filters: [{ name: "MP4", extensions: ["mp4"] }], defaultPath: `${title}.mp4` });
      if (!savePath) return;
      const payload: DownloadVodPayload = { url, title, duration, selectedQuality: chosen, savePath };
      useQueueStore.getState().addJob("downloadVod", payload, {
        name: `Downloading ${title}`,
        cancelFn: () => cancelDownload(savePath),
      });
      onClose();
    } catch (reason) {
      setStartError(`Failed to start download: ${errorText(reason)}`);
    }
  };

  return (
    <>
      {!noQualityCheck && (
        <div className="flex flex-col gap-2">
          <Select value={quality} onValueChange={setQuality}>
            <SelectTrigger>
              <SelectValue placeholder="Select quality" />
            </SelectTrigger>
            <SelectContent>
              {playlists.data?.map((variant) => (
                <SelectItem key={variant.url} value={variant.url}>
                  {formatVariantLabel(variant, duration)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          {playlists.isError && <p className="text-sm text-red-500">{errorText(playlists.error)}</p>}
        </div>
      )}
      {!address && <p className="text-sm text-red-500">{UNSUPPORTED_ADDRESS}</p>}
      {startError && <p className="text-sm text-red-500">{startError}</p>}
      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          Close
        </Button>
        <Button disabled={!address || !selectedQuality} onClick={() => selectedQuality && void start(selectedQuality)}>
          Download
        </Button>
      </DialogFooter>
    </>
  );
}
