import { queryOptions } from "@tanstack/react-query";
import { httpsAddress } from "~/features/videos/lib/httpsAddress";
import { checkFfmpeg, getM3u8Playlists, type PlaylistVariant } from "~/lib/shell/videos";

export const FFMPEG_STATUS_KEY = ["ffmpeg-status"];

export const ffmpegStatusQuery = (enabled: boolean) =>
  queryOptions({ queryKey: FFMPEG_STATUS_KEY, queryFn: checkFfmpeg, enabled });

// Only https variants are offered, each under its address as the URL parser writes it.
const httpsVariants = (variants: PlaylistVariant[]) =>
  variants.flatMap((variant) => {
    const url = httpsAddress(variant.url);
    return url ? [{ ...variant, url }] : [];
  });

// The qualities of a broadcast's master playlist at `address` (the checked form of `url`).
export const playlistsQuery = (url: string, noQualityCheck: boolean, address: string | undefined, enabled: boolean) =>
  queryOptions({
    queryKey: ["playlists", url, noQualityCheck],
    queryFn: async () => httpsVariants(await getM3u8Playlists(address!)),
    enabled: enabled && !noQualityCheck && address !== undefined,
  });
