import jpeg from "jpeg-js";
import { PNG } from "pngjs";
import { type ImageCodec, type RgbaImage, UndecodableImageError } from "~/features/music/lib/image/imageCodec";
import type { ImageType } from "~/features/music/lib/image/imageHeader";

// The codec of the unit tests (pngjs and jpeg-js are development packages): what the canvas does in the
// program, without a web view.
export const nodeImageCodec: ImageCodec = {
  async decode(bytes: Uint8Array, type: ImageType): Promise<RgbaImage> {
    try {
      const buffer = Buffer.from(bytes);
      const { width, height, data } =
        type === "image/png" ? PNG.sync.read(buffer) : jpeg.decode(buffer, { useTArray: true });
      return { width, height, data: new Uint8ClampedArray(data) };
    } catch (error) {
      throw new UndecodableImageError(String(error));
    }
  },

  async encodePng({ width, height, data }: RgbaImage): Promise<Uint8Array> {
    const png = new PNG({ width, height });
    png.data = Buffer.from(data);
    return new Uint8Array(PNG.sync.write(png));
  },
};

// A PNG of the given pixels, for fixtures.
export function pngOf(image: RgbaImage): string {
  const png = new PNG({ width: image.width, height: image.height });
  png.data = Buffer.from(image.data);
  return PNG.sync.write(png).toString("base64");
}
