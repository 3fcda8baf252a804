import { decodeCover, imageCodec } from "./image/decodeCover";
import { type RgbaImage, UndecodableImageError } from "./image/imageCodec";

export interface VibrantColor {
  r: number;
  g: number;
  b: number;
  vibrancy: number;
}

const black = (): VibrantColor => ({ r: 0, g: 0, b: 0, vibrancy: 0 });

// The most vibrant pixel's colour (saturation x brightness x spread), pixels in row order, ties to the
// earlier; white whenever the best so far is dark, so a dark or grey cover gets a light accent.
export function vibrantColor(image: RgbaImage): VibrantColor {
  let best = black();
  const { data } = image;
  for (let i = 0; i + 3 < data.length; i += 4) {
    if (data[i + 3]! < 10) continue;
    const r = data[i]!;
    const g = data[i + 1]!;
    const b = data[i + 2]!;
    const max = Math.max(r, g, b);
    const delta = max - Math.min(r, g, b);
    const saturation = max === 0 ? 0 : (delta / max) * 100;
    const vibrancy = saturation * ((max / 255) * 100) * (delta / 255);
    if (vibrancy > best.vibrancy) best = { r, g, b, vibrancy };
    if (best.r < 30 && best.g < 30 && best.b < 30) best = { r: 255, g: 255, b: 255, vibrancy };
  }
  return best;
}

// The accent colour of a base64 cover; null when it cannot be decoded (the accent then stays as it was).
export async function getVibrantColor(cover: string): Promise<VibrantColor | null> {
  const codec = imageCodec();
  if (!codec) return black();
  try {
    return vibrantColor(await decodeCover(codec, cover));
  } catch (error) {
    if (error instanceof UndecodableImageError) return null;
    console.error("Error processing image:", error);
    return black();
  }
}
