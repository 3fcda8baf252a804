import { imageType } from "~/features/music/lib/image/imageHeader";
import { fromBase64 } from "~/lib/shell/bytes";

// The cover's own bytes as a data address of the type its signature names; undefined for anything that
// is neither PNG nor JPEG (the artwork then stays empty).
export function coverAddress(cover: string): string | undefined {
  try {
    const type = imageType(fromBase64(cover.slice(0, 16)));
    return type ? `data:${type};base64,${cover}` : undefined;
  } catch {
    return undefined;
  }
}
