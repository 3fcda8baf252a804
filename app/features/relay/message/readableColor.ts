// A sender's colour as drawn on the theme's background: the same hue and saturation, its lightness moved
// only as far as it takes to reach a contrast of 4.5:1. The message keeps the colour it came with.

export type ThemeName = "light" | "dark";

// The chat's background as painted: the light theme's page over its solid fallback, and the dark theme's
// lightest point of its gradient.
const BACKGROUNDS: Record<ThemeName, RGB> = { light: [0xf6, 0xf3, 0xf3], dark: [0x25, 0x23, 0x23] };
const MIN_CONTRAST = 4.5;
const CACHE_LIMIT = 4096;

type RGB = [number, number, number];

const channel = (value: number) => {
  const c = value / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};

const luminance = ([r, g, b]: RGB) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);

export function contrast(a: RGB, b: RGB): number {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

// "#rgb" or "#rrggbb"; anything else is not a colour this rule can move.
export function parseHex(text: string): RGB | undefined {
  const match = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text.trim());
  if (!match) return undefined;
  const hex = match[1]!.length === 3 ? [...match[1]!].map((c) => c + c).join("") : match[1]!;
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as RGB;
}

export function toHsl([r, g, b]: RGB): RGB {
  const [x, y, z] = [r / 255, g / 255, b / 255];
  const max = Math.max(x, y, z);
  const min = Math.min(x, y, z);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return [0, 0, l];
  const s = d / (1 - Math.abs(2 * l - 1));
  const h = max === x ? ((y - z) / d + 6) % 6 : max === y ? (z - x) / d + 2 : (x - y) / d + 4;
  return [h * 60, s, l];
}

function fromHsl([h, s, l]: RGB): RGB {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const [r, g, b] =
    h < 60
      ? [c, x, 0]
      : h < 120
        ? [x, c, 0]
        : h < 180
          ? [0, c, x]
          : h < 240
            ? [0, x, c]
            : h < 300
              ? [x, 0, c]
              : [c, 0, x];
  return [r + m, g + m, b + m].map((v) => Math.round(v * 255)) as RGB;
}

const hex = (rgb: RGB) => `#${rgb.map((v) => v.toString(16).padStart(2, "0")).join("")}`;

// The lightness nearest the colour's own that reaches the contrast: darker on a light background, lighter
// on a dark one, found by halving the interval between the colour and black or white.
function adjusted(rgb: RGB, background: RGB): RGB {
  const [h, s, l] = toHsl(rgb);
  const darker = luminance(background) > 0.5;
  let [near, far] = [l, darker ? 0 : 1];
  for (let step = 0; step < 16; step++) {
    const middle = (near + far) / 2;
    if (contrast(fromHsl([h, s, middle]), background) >= MIN_CONTRAST) far = middle;
    else near = middle;
  }
  return fromHsl([h, s, far]);
}

const cache = new Map<string, string>();

// The colour to draw a sender's name in on the theme; a text that is no hex colour is drawn as it is.
export function readableColor(color: string, theme: ThemeName): string {
  const key = `${theme}${color}`;
  let drawn = cache.get(key);
  if (drawn !== undefined) return drawn;
  const rgb = parseHex(color);
  const background = BACKGROUNDS[theme];
  drawn = !rgb || contrast(rgb, background) >= MIN_CONTRAST ? color : hex(adjusted(rgb, background));
  // Colours come from outside: the cache is bounded, and simply starts again when full.
  if (cache.size >= CACHE_LIMIT) cache.clear();
  cache.set(key, drawn);
  return drawn;
}

export const themeBackground = (theme: ThemeName) => BACKGROUNDS[theme];
