import { useQuery } from "@tanstack/react-query";
import { vodsQuery } from "~/features/videos/api/videos";
import { useUserAccount } from "~/lib/auth/user";
import { VideoPage } from "./VideoPage";

// The signed-in user's past Kick broadcasts, each downloadable in a chosen quality.
export default function Vods() {
  const slug = useUserAccount("kick").account?.Slug ?? "";
  const { data } = useQuery(vodsQuery(slug));
  const videos = data?.map((vod) => ({ ...vod, detail: vod.createdAt, url: vod.source }));
  return <VideoPage videos={videos} empty="You have no vods" />;
}
