import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { type KickVod, vodsQuery } from "~/features/videos/api/videos";
import { DownloadDialog } from "~/features/videos/components/DownloadDialog";
import { VideoCard } from "~/features/videos/components/VideoCard";
import { useUserAccount } from "~/lib/auth/user";
import { VideoList } from "./VideoList";

// The signed-in user's past Kick broadcasts, each downloadable in a chosen quality.
export default function Vods() {
  const slug = useUserAccount("kick").account?.Slug ?? "";
  const { data } = useQuery(vodsQuery(slug));
  // The dialog keeps showing the video it was opened for while it animates closed.
  const [selected, setSelected] = useState<KickVod>();
  const [open, setOpen] = useState(false);
  return (
    <>
      <VideoList items={data} empty="You have no vods">
        {(vod) => (
          <VideoCard
            key={vod.id}
            thumbnail={vod.thumbnail}
            title={vod.title}
            detail={vod.createdAt}
            onDownload={() => {
              setSelected(vod);
              setOpen(true);
            }}
          />
        )}
      </VideoList>
      <DownloadDialog
        isOpen={open}
        onClose={() => setOpen(false)}
        title={selected?.title ?? ""}
        url={selected?.source ?? ""}
        duration={selected?.duration ?? 0}
      />
    </>
  );
}
