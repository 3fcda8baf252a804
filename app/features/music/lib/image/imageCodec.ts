import type { ImageType } from "./imageHeader";

// Pixels in row order, four bytes (r, g, b, a) each.
export interface RgbaImage {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

// Decodes and encodes images: the web view's canvas in the program, a pure-script codec in unit tests.
export interface ImageCodec {
  // Rejects with `UndecodableImageError` when the bytes are no image; any other rejection means the
  // pixels could not be read.
  decode(bytes: Uint8Array<ArrayBuffer>, type: ImageType): Promise<RgbaImage>;
  encodePng(image: RgbaImage): Promise<Uint8Array>;
}

export class UndecodableImageError extends Error {
  constructor(reason: string) {
    super(`not a usable image: ${reason}`);
    this.name = "UndecodableImageError";
  }
}
