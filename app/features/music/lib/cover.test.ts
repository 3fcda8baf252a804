import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fromBase64 } from "~/lib/shell/bytes";
import { nodeImageCodec, pngOf } from "~/test/nodeImageCodec";
import { cropCover, cropFramedArt } from "./cropCover";
import { installImageCodec } from "./image/decodeCover";
import type { RgbaImage } from "./image/imageCodec";
import { getVibrantColor, vibrantColor } from "./vibrantColor";

type Pixel = [number, number, number, number];

// An image whose pixel at (x, y) is `at(x, y)`.
function image(width: number, height: number, at: (x: number, y: number) => Pixel): RgbaImage {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(at(x, y), (y * width + x) * 4);
  return { width, height, data };
}

const pixel = (img: RgbaImage, x: number, y: number) => [
  ...img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4),
];

// Transparent corners around art whose colour tells its place: r = x, g = y (both below 256).
const framed = (width: number, height: number) =>
  image(width, height, (x, y) =>
    (x === 0 || x === width - 1) && (y === 0 || y === height - 1) ? [0, 0, 0, 0] : [x % 256, y % 256, 7, 255],
  );

beforeEach(() => installImageCodec(nodeImageCodec));
afterEach(() => installImageCodec(undefined));

describe("cover crop", () => {
  it("takes the 234 x 234 square at (33, 0) of a cover with four transparent corners", async () => {
    const cropped = await nodeImageCodec.decode(fromBase64(await cropCover(pngOf(framed(300, 300)))), "image/png");
    expect([cropped.width, cropped.height]).toEqual([234, 234]);
    expect(pixel(cropped, 0, 0)).toEqual([33, 0, 7, 255]);
    expect(pixel(cropped, 233, 233)).toEqual([266 % 256, 233, 7, 255]);
  });

  it("leaves transparent what lies beyond a smaller image", () => {
    const art = cropFramedArt(framed(100, 50))!;
    expect(pixel(art, 10, 10)).toEqual([43, 10, 7, 255]);
    expect(pixel(art, 66, 10)).toEqual([99, 10, 7, 255]);
    expect(pixel(art, 67, 10)).toEqual([0, 0, 0, 0]);
    expect(pixel(art, 10, 50)).toEqual([0, 0, 0, 0]);
  });

  it.each([
    ["one opaque corner", pngOf(image(300, 300, (x, y) => (x === 299 && y === 299 ? [1, 2, 3, 255] : [0, 0, 0, 0])))],
    ["no base64", "%%% not base64 %%%"],
    ["bytes that are no image", btoa("GIF89a and then some")],
    [
      "a PNG signature with broken data",
      btoa(String.fromCharCode(...fromBase64(pngOf(framed(40, 40))).subarray(0, 40))),
    ],
  ])("keeps a cover with %s unchanged", async (_, cover) => {
    expect(await cropCover(cover)).toBe(cover);
  });

  it("refuses a small file declaring 5,000 x 5,000 pixels without decoding it", async () => {
    const bytes = fromBase64(pngOf(framed(2, 2)));
    new DataView(bytes.buffer).setUint32(16, 5000);
    new DataView(bytes.buffer).setUint32(20, 5000);
    expect(bytes.length).toBeLessThan(500);
    const decode = vi.spyOn(nodeImageCodec, "decode");
    const cover = btoa(String.fromCharCode(...bytes));
    expect(await cropCover(cover)).toBe(cover);
    expect(await getVibrantColor(cover)).toBeNull();
    expect(decode).not.toHaveBeenCalled();
  });

  it("keeps the cover when there is no drawing surface", async () => {
    installImageCodec(undefined);
    const cover = pngOf(framed(300, 300));
    expect(await cropCover(cover)).toBe(cover);
    expect(await getVibrantColor(cover)).toEqual({ r: 0, g: 0, b: 0, vibrancy: 0 });
  });
});

describe("accent colour", () => {
  const row = (...pixels: Pixel[]) => image(pixels.length, 1, (x) => pixels[x]!);

  it.each<[string, Pixel[], [number, number, number]]>([
    [
      "the most vibrant pixel",
      [
        [200, 200, 200, 255],
        [250, 20, 20, 255],
        [20, 200, 20, 255],
      ],
      [250, 20, 20],
    ],
    ["white when the most vibrant pixel is dark", [[20, 10, 25, 255]], [255, 255, 255]],
    [
      "white for greys only",
      [
        [90, 90, 90, 255],
        [200, 200, 200, 255],
      ],
      [255, 255, 255],
    ],
    [
      "black for transparent pixels only",
      [
        [250, 0, 0, 9],
        [0, 250, 0, 0],
      ],
      [0, 0, 0],
    ],
    [
      "the earlier of two equally vibrant pixels",
      [
        [250, 0, 0, 255],
        [0, 0, 250, 255],
      ],
      [250, 0, 0],
    ],
    [
      "pixels below alpha 10 skipped",
      [
        [0, 250, 0, 9],
        [100, 50, 50, 255],
      ],
      [100, 50, 50],
    ],
  ])("is %s", (_, pixels, [r, g, b]) => {
    expect(vibrantColor(row(...pixels))).toMatchObject({ r, g, b });
  });

  it("reads a JPEG cover and gives nothing for an undecodable one", async () => {
    const jpeg = (await import("jpeg-js")).default;
    const red = image(16, 16, () => [240, 10, 10, 255]);
    const cover = Buffer.from(jpeg.encode({ ...red, data: Buffer.from(red.data) }, 95).data).toString("base64");
    const color = await getVibrantColor(cover);
    expect(color!.r).toBeGreaterThan(200);
    expect(color!.g).toBeLessThan(40);
    expect(await getVibrantColor("not an image")).toBeNull();
  });

  it("logs and gives black when the pixels cannot be read", async () => {
    installImageCodec({ ...nodeImageCodec, decode: () => Promise.reject(new Error("tainted")) });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await getVibrantColor(pngOf(framed(4, 4)))).toEqual({ r: 0, g: 0, b: 0, vibrancy: 0 });
    expect(error).toHaveBeenCalledWith("Error processing image:", expect.any(Error));
  });
});
