import { type ImageCodec, type RgbaImage, UndecodableImageError } from "./imageCodec";
import type { ImageType } from "./imageHeader";

function canvasOf(width: number, height: number): CanvasRenderingContext2D {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("no 2d drawing surface");
  return context;
}

// The web view's own decoders behind a canvas.
export const canvasCodec: ImageCodec = {
  async decode(bytes: Uint8Array<ArrayBuffer>, type: ImageType): Promise<RgbaImage> {
    let bitmap: ImageBitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes], { type }));
    } catch (error) {
      throw new UndecodableImageError(String(error));
    }
    try {
      const context = canvasOf(bitmap.width, bitmap.height);
      context.drawImage(bitmap, 0, 0);
      const { width, height, data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
      return { width, height, data };
    } finally {
      bitmap.close();
    }
  },

  async encodePng(image: RgbaImage): Promise<Uint8Array> {
    const context = canvasOf(image.width, image.height);
    context.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
    const blob = await new Promise<Blob | null>((resolve) => context.canvas.toBlob(resolve, "image/png"));
    if (!blob) throw new Error("the canvas gave no PNG");
    return new Uint8Array(await blob.arrayBuffer());
  },
};

// Whether this page has a canvas to draw on (the root module also runs in node at build time).
export const hasCanvas = () => typeof document !== "undefined" && typeof createImageBitmap === "function";
