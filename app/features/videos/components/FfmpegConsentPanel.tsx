import { useQueryClient } from "@tanstack/react-query";
import { CircleAlert } from "lucide-react";
import { useState } from "react";
import { Alert, AlertDescription, AlertTitle } from "~/components/ui/alert";
import { Button } from "~/components/ui/button";
import { FFMPEG_STATUS_KEY } from "~/features/videos/api/queries";
import { errorText } from "~/lib/errorText";
import { downloadFfmpeg } from "~/lib/shell/videos";

// Asks before the converter is fetched; only this button fetches it, once per click.
export function FfmpegConsentPanel() {
  const queryClient = useQueryClient();
  const [downloading, setDownloading] = useState(false);
  const [error, setError] = useState<string>();

  const fetchConverter = async () => {
    setDownloading(true);
    try {
      await downloadFfmpeg();
      await queryClient.refetchQueries({ queryKey: FFMPEG_STATUS_KEY });
    } catch (reason) {
      setError(`Failed to download FFmpeg: ${errorText(reason)}`);
    } finally {
      setDownloading(false);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <Alert>
        <CircleAlert className="h-4 w-4" />
        <AlertTitle>Additional Tool Required</AlertTitle>
        <AlertDescription>
          FFmpeg is required to download videos. By clicking the button below, you agree to allow MORAVEL to download
          FFmpeg automatically. This is a one-time download.
        </AlertDescription>
      </Alert>
      {error && <p className="text-sm text-red-500">{error}</p>}
      <div className="flex justify-end">
        <Button disabled={downloading} onClick={() => void fetchConverter()}>
          {downloading ? "Downloading FFmpeg..." : "Download FFmpeg"}
        </Button>
      </div>
    </div>
  );
}
