import { useState } from "react";
import { DownloadDialog } from "~/features/videos/components/DownloadDialog";
import { VideoCard } from "~/features/videos/components/VideoCard";

// What a page shows of one video, and what its dialog downloads.
export interface ListedVideo {
  id: string;
  thumbnail?: string;
  title: string;
  detail: string;
  url: string;
  duration: number;
}

// A page's list, or its empty text (nothing at all while there is no list: loading, failed, no slug), and
// the download dialog of the video chosen in it.
export function VideoPage({
  videos,
  empty,
  detailBeside = false,
  noQualityCheck = false,
}: {
  videos: ListedVideo[] | undefined;
  empty: string;
  detailBeside?: boolean;
  noQualityCheck?: boolean;
}) {
  // The dialog keeps showing the video it was opened for while it animates closed.
  const [selected, setSelected] = useState<ListedVideo>();
  const [open, setOpen] = useState(false);
  return (
    <>
      {videos &&
        (videos.length === 0 ? (
          <p className="text-center text-lg">{empty}</p>
        ) : (
          <div className="flex flex-col gap-2">
            {videos.map((video) => (
              <VideoCard
                key={video.id}
                thumbnail={video.thumbnail}
                title={video.title}
                detail={video.detail}
                detailBeside={detailBeside}
                onDownload={() => {
                  setSelected(video);
                  setOpen(true);
                }}
              />
            ))}
          </div>
        ))}
      <DownloadDialog
        isOpen={open}
        onClose={() => setOpen(false)}
        title={selected?.title ?? ""}
        url={selected?.url ?? ""}
        duration={selected?.duration ?? 0}
        noQualityCheck={noQualityCheck}
      />
    </>
  );
}
