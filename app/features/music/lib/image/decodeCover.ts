// The codec in use, and base64 covers checked by signature and declared size before any decoding.

import { fromBase64 } from "~/lib/shell/bytes";
import { canvasCodec, hasCanvas } from "./canvasCodec";
import { type ImageCodec, type RgbaImage, UndecodableImageError } from "./imageCodec";
import { type ImageType, imageSize, imageType, MAX_IMAGE_PIXELS } from "./imageHeader";

let installed: ImageCodec | undefined;

// Tests put their codec in place; the program uses the web view's canvas.
export function installImageCodec(codec: ImageCodec | undefined): void {
  installed = codec;
}

// The codec in use, or undefined when there is no drawing surface.
export function imageCodec(): ImageCodec | undefined {
  return installed ?? (hasCanvas() ? canvasCodec : undefined);
}

function coverBytes(cover: string): Uint8Array<ArrayBuffer> {
  try {
    return fromBase64(cover);
  } catch {
    throw new UndecodableImageError("not base64");
  }
}

// The bytes and type of a base64 cover, checked by signature and declared size before any decoding.
export function checkedCover(cover: string): { bytes: Uint8Array<ArrayBuffer>; type: ImageType } {
  const bytes = coverBytes(cover);
  const type = imageType(bytes);
  if (!type) throw new UndecodableImageError("neither PNG nor JPEG");
  const size = imageSize(bytes, type);
  if (!size || size.width === 0 || size.height === 0) throw new UndecodableImageError("no readable size");
  if (size.width * size.height > MAX_IMAGE_PIXELS) {
    throw new UndecodableImageError(`${size.width} x ${size.height} is too large`);
  }
  return { bytes, type };
}

// The pixels of a base64 cover. Rejects as `ImageCodec.decode` does.
export async function decodeCover(codec: ImageCodec, cover: string): Promise<RgbaImage> {
  const { bytes, type } = checkedCover(cover);
  return codec.decode(bytes, type);
}
