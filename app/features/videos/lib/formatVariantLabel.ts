import type { PlaylistVariant } from "~/lib/shell/videos";
import { videoDuration } from "./duration";

const BITS_PER_MEGABYTE = 8 * 1_048_576;

// "1920x1080 (6.0Mbps, ~2.5GB)": the rate, and the size the stream has over `durationMs`. Each rounding
// divides whole numbers once, so an exact half is seen as one and goes up (1,150,000 is "1.2Mbps",
// where bandwidth / 1e6 would give 1.14999... and "1.1").
export function formatVariantLabel(variant: PlaylistVariant, durationMs: number): string {
  const resolution = variant.resolution || "Unknown";
  const rate = (Math.round(variant.bandwidth / 100_000) / 10).toFixed(1);
  const megabytes = Math.round((variant.bandwidth * videoDuration(durationMs)) / (1000 * BITS_PER_MEGABYTE));
  const size = megabytes > 1000 ? `${(Math.round((megabytes * 10) / 1024) / 10).toFixed(1)}GB` : `${megabytes}MB`;
  return `${resolution} (${rate}Mbps, ~${size})`;
}
