import { toBase64 } from "~/lib/shell/bytes";
import { decodeCover, imageCodec } from "./image/decodeCover";
import type { RgbaImage } from "./image/imageCodec";

// Where the art sits inside a cover that a player framed with a transparent border.
const ART = { left: 33, top: 0, size: 234 };

const alphaAt = (image: RgbaImage, x: number, y: number) => image.data[(y * image.width + x) * 4 + 3];

// The framed art when all four corners are fully transparent, else null. The square is copied unscaled;
// where it reaches beyond the image the copy stays transparent.
export function cropFramedArt(image: RgbaImage): RgbaImage | null {
  const { width, height } = image;
  const corners = [
    alphaAt(image, 0, 0),
    alphaAt(image, width - 1, 0),
    alphaAt(image, 0, height - 1),
    alphaAt(image, width - 1, height - 1),
  ];
  if (corners.some((alpha) => alpha !== 0)) return null;
  const data = new Uint8ClampedArray(ART.size * ART.size * 4);
  const columns = Math.max(0, Math.min(ART.size, width - ART.left));
  for (let y = 0; y < Math.min(ART.size, height - ART.top); y++) {
    const from = ((y + ART.top) * width + ART.left) * 4;
    data.set(image.data.subarray(from, from + columns * 4), y * ART.size * 4);
  }
  return { width: ART.size, height: ART.size, data };
}

// The cover to keep, as base64 without prefix: the framed art as PNG, or the cover unchanged (also when
// it cannot be decoded or there is no drawing surface).
export async function cropCover(cover: string): Promise<string> {
  const codec = imageCodec();
  if (!codec) return cover;
  try {
    const art = cropFramedArt(await decodeCover(codec, cover));
    return art ? toBase64(await codec.encodePng(art)) : cover;
  } catch {
    return cover;
  }
}
