import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { clipsQuery, type KickClip } from "~/features/videos/api/videos";
import { DownloadDialog } from "~/features/videos/components/DownloadDialog";
import { VideoCard } from "~/features/videos/components/VideoCard";
import { useUserAccount } from "~/lib/auth/user";
import { VideoList } from "./VideoList";

// The signed-in user's Kick clips, each downloaded as it is, without a choice of quality.
export default function Clips() {
  const slug = useUserAccount("kick").account?.Slug ?? "";
  const { data } = useQuery(clipsQuery(slug));
  // The dialog keeps showing the video it was opened for while it animates closed.
  const [selected, setSelected] = useState<KickClip>();
  const [open, setOpen] = useState(false);
  return (
    <>
      <VideoList items={data} empty="You have no clips">
        {(clip) => (
          <VideoCard
            key={clip.id}
            thumbnail={clip.thumbnail}
            title={clip.title}
            detail={clip.creator}
            detailBeside
            onDownload={() => {
              setSelected(clip);
              setOpen(true);
            }}
          />
        )}
      </VideoList>
      <DownloadDialog
        isOpen={open}
        onClose={() => setOpen(false)}
        title={selected?.title ?? ""}
        url={selected?.url ?? ""}
        duration={selected?.duration ?? 0}
        noQualityCheck
      />
    </>
  );
}
