import { useQuery } from "@tanstack/react-query";
import { clipsQuery } from "~/features/videos/api/videos";
import { useUserAccount } from "~/lib/auth/user";
import { VideoPage } from "./VideoPage";

// The signed-in user's Kick clips, each downloaded as it is, without a choice of quality.
export default function Clips() {
  const slug = useUserAccount("kick").account?.Slug ?? "";
  const { data } = useQuery(clipsQuery(slug));
  const videos = data?.map((clip) => ({ ...clip, detail: clip.creator }));
  return <VideoPage videos={videos} empty="You have no clips" detailBeside noQualityCheck />;
}
