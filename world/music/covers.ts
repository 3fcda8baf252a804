import { PNG } from "pngjs";
import type { WorldTrack } from "./tracks";

// A song's cover drawn as a picture: a diagonal blend of its two colours under a light mark of its own.
const SIZE = 300;

// How strongly the mark lightens the point (x, y), both in 0..1 across the picture.
const MARKS: Record<WorldTrack["cover"]["mark"], (x: number, y: number) => number> = {
  sun: (x, y) => (Math.hypot(x - 0.5, y - 0.62) < 0.24 ? 0.75 : 0),
  rings: (x, y) => (Math.floor(Math.hypot(x - 0.5, y - 0.5) * 18) % 2 === 0 ? 0.3 : 0),
  stripes: (x, y) => (Math.floor((x + y) * 10) % 2 === 0 ? 0.25 : 0),
  grid: (x, y) => (x * 12 - Math.floor(x * 12) < 0.12 || y * 12 - Math.floor(y * 12) < 0.12 ? 0.45 : 0),
  wave: (x, y) => (Math.abs(y - 0.5 - 0.12 * Math.sin(x * Math.PI * 4)) < 0.06 ? 0.7 : 0),
};

const mix = (a: number, b: number, share: number) => Math.round(a + (b - a) * share);

export function drawCover({ from, to, mark }: WorldTrack["cover"]): Buffer {
  const png = new PNG({ width: SIZE, height: SIZE });
  const lighten = MARKS[mark];
  for (let y = 0; y < SIZE; y++) {
    for (let x = 0; x < SIZE; x++) {
      const along = (x + y) / (2 * SIZE);
      const light = lighten(x / SIZE, y / SIZE);
      const at = (y * SIZE + x) * 4;
      for (let channel = 0; channel < 3; channel++)
        png.data[at + channel] = mix(mix(from[channel]!, to[channel]!, along), 255, light);
      png.data[at + 3] = 255;
    }
  }
  return PNG.sync.write(png);
}
