// A small square picture painted with shapes in unit coordinates (0..1 across, whatever the pixel size),
// smoothed by sampling each pixel 4 × 4 times, and written as a PNG: the world's emotes, badges and avatars.
import { PNG } from "pngjs";

// A shape is the set of points it covers, and a box [x0, y0, x1, y1] outside which it covers none, when
// known: painting looks only inside it.
export type Bounds = [number, number, number, number];
export type Shape = ((x: number, y: number) => boolean) & { bounds?: Bounds };

const bounded = (covers: (x: number, y: number) => boolean, bounds: Bounds): Shape => Object.assign(covers, { bounds });

const SAMPLES = 4;

// "#rrggbb" or "#rrggbbaa".
function rgba(colour: string): [number, number, number, number] {
  const value = Number.parseInt(colour.slice(1), 16);
  if (colour.length === 9) return [value >>> 24, (value >>> 16) & 255, (value >>> 8) & 255, value & 255];
  return [value >>> 16, (value >>> 8) & 255, value & 255, 255];
}

// What a drawing paints on: a canvas, or a part of one.
export interface Painter {
  fill(shape: Shape, colour: string): Painter;
}

export class Canvas implements Painter {
  private readonly png: PNG;

  constructor(readonly size: number) {
    this.png = new PNG({ width: size, height: size });
  }

  // Paints `colour` over what is there, in proportion to how much of each pixel the shape covers.
  fill(shape: Shape, colour: string): this {
    const [r, g, b, a] = rgba(colour);
    const { data } = this.png;
    const step = 1 / (this.size * SAMPLES);
    const [x0, y0, x1, y1] = shape.bounds ?? [0, 0, 1, 1];
    const first = (v: number) => Math.max(0, Math.floor(v * this.size));
    const last = (v: number) => Math.min(this.size - 1, Math.ceil(v * this.size));
    for (let py = first(y0); py <= last(y1); py++) {
      for (let px = first(x0); px <= last(x1); px++) {
        let covered = 0;
        for (let sy = 0; sy < SAMPLES; sy++)
          for (let sx = 0; sx < SAMPLES; sx++)
            if (shape((px * SAMPLES + sx + 0.5) * step, (py * SAMPLES + sy + 0.5) * step)) covered++;
        if (covered === 0) continue;
        const alpha = (covered / (SAMPLES * SAMPLES)) * (a / 255);
        const i = (py * this.size + px) * 4;
        const below = data[i + 3]! / 255;
        const out = alpha + below * (1 - alpha);
        for (const [channel, value] of [r, g, b].entries())
          data[i + channel] = Math.round((value * alpha + data[i + channel]! * below * (1 - alpha)) / out);
        data[i + 3] = Math.round(out * 255);
      }
    }
    return this;
  }

  encode(): Buffer {
    return PNG.sync.write(this.png);
  }
}

// The square of `painter` inside a margin, as a painter of its own in unit coordinates.
export function inset(painter: Painter, margin: number): Painter {
  const scale = 1 - 2 * margin;
  const inner: Painter = {
    fill(shape, colour) {
      const moved = (x: number, y: number) => shape((x - margin) / scale, (y - margin) / scale);
      const [x0, y0, x1, y1] = shape.bounds ?? [0, 0, 1, 1];
      const at = (v: number) => margin + v * scale;
      painter.fill(bounded(moved, [at(x0), at(y0), at(x1), at(y1)]), colour);
      return inner;
    },
  };
  return inner;
}

export const circle = (cx: number, cy: number, r: number): Shape =>
  bounded((x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r, [cx - r, cy - r, cx + r, cy + r]);

export const ellipse = (cx: number, cy: number, rx: number, ry: number): Shape =>
  bounded((x, y) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, [cx - rx, cy - ry, cx + rx, cy + ry]);

// A rectangle from (x0, y0) to (x1, y1) with corners rounded by `radius`.
export const box = (x0: number, y0: number, x1: number, y1: number, radius = 0): Shape =>
  bounded(
    (x, y) => {
      if (x < x0 || x > x1 || y < y0 || y > y1) return false;
      const dx = Math.max(x0 + radius - x, 0, x - (x1 - radius));
      const dy = Math.max(y0 + radius - y, 0, y - (y1 - radius));
      return dx * dx + dy * dy <= radius * radius;
    },
    [x0, y0, x1, y1],
  );

function boundsOf(points: [number, number][], margin = 0): Bounds {
  const xs = points.map(([x]) => x);
  const ys = points.map(([, y]) => y);
  return [Math.min(...xs) - margin, Math.min(...ys) - margin, Math.max(...xs) + margin, Math.max(...ys) + margin];
}

// A closed polygon, by the even-odd rule.
export const polygon = (points: [number, number][]): Shape =>
  bounded((x, y) => {
    let inside = false;
    for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
      const [xi, yi] = points[i]!;
      const [xj, yj] = points[j]!;
      if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  }, boundsOf(points));

// A stroke of `width` through the points, with round ends and joints.
export const line = (points: [number, number][], width: number): Shape => {
  const r2 = (width / 2) ** 2;
  return bounded(
    (x, y) => {
      for (let i = 1; i < points.length; i++) {
        const [ax, ay] = points[i - 1]!;
        const [bx, by] = points[i]!;
        const length2 = (bx - ax) ** 2 + (by - ay) ** 2;
        const t = length2 === 0 ? 0 : Math.min(1, Math.max(0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2));
        if ((x - ax - t * (bx - ax)) ** 2 + (y - ay - t * (by - ay)) ** 2 <= r2) return true;
      }
      return false;
    },
    boundsOf(points, width / 2),
  );
};

// Points written as "x y, x y, ...".
export const points = (text: string): [number, number][] =>
  text.split(",").map((pair) => pair.trim().split(/\s+/).map(Number) as [number, number]);

// The points of a circular arc from angle `from` to `to` (radians, 0 pointing right, growing clockwise).
export function arcPoints(cx: number, cy: number, r: number, from: number, to: number, steps = 16): [number, number][] {
  return Array.from({ length: steps + 1 }, (_, i) => {
    const angle = from + ((to - from) * i) / steps;
    return [cx + r * Math.cos(angle), cy + r * Math.sin(angle)] as [number, number];
  });
}

// A star of `points` tips around (cx, cy), one tip straight up.
export function star(cx: number, cy: number, outer: number, inner: number, points = 5): Shape {
  const corners = Array.from({ length: points * 2 }, (_, i) => {
    const angle = -Math.PI / 2 + (i * Math.PI) / points;
    const r = i % 2 === 0 ? outer : inner;
    return [cx + r * Math.cos(angle), cy + r * Math.sin(angle)] as [number, number];
  });
  return polygon(corners);
}

// A heart centred on (cx, cy), `size` wide.
export function heart(cx: number, cy: number, size: number): Shape {
  const r = size / 4;
  const lobes = [circle(cx - r, cy - r / 2, r * 1.02), circle(cx + r, cy - r / 2, r * 1.02)];
  const point = polygon([
    [cx - 2 * r, cy - r / 3],
    [cx + 2 * r, cy - r / 3],
    [cx, cy + size * 0.55],
  ]);
  return union(...lobes, point);
}

export function union(...shapes: Shape[]): Shape {
  const covers = (x: number, y: number) => shapes.some((shape) => shape(x, y));
  if (shapes.some((shape) => !shape.bounds)) return covers;
  const all = shapes.map((shape) => shape.bounds!);
  return bounded(covers, [
    Math.min(...all.map((b) => b[0])),
    Math.min(...all.map((b) => b[1])),
    Math.max(...all.map((b) => b[2])),
    Math.max(...all.map((b) => b[3])),
  ]);
}

export const minus = (shape: Shape, cut: Shape): Shape => {
  const covers = (x: number, y: number) => shape(x, y) && !cut(x, y);
  return shape.bounds ? bounded(covers, shape.bounds) : covers;
};
