// The world's pictures as drawings: emote faces and symbols, platform badges, profile frames and avatars,
// each a function that paints on a canvas of any size, so one drawing serves every size an address asks.
import {
  arcPoints,
  box,
  inset,
  type Painter,
  circle,
  ellipse,
  heart,
  line,
  minus,
  points,
  polygon,
  type Shape,
  star,
  union,
} from "./canvas";

export type Drawing = (painter: Painter) => void;

const INK = "#2b2118";
const WHITE = "#ffffff";

type Expression = "grin" | "laugh" | "cry" | "wow" | "cool" | "love" | "sleepy" | "angry" | "think" | "wink";

const dotEyes = (c: Painter, r = 0.055) => c.fill(circle(0.35, 0.4, r), INK).fill(circle(0.65, 0.4, r), INK);
const closedEye = (cx: number, up: boolean) =>
  line(arcPoints(cx, 0.42, 0.08, up ? Math.PI * 1.1 : Math.PI * 0.1, up ? Math.PI * 1.9 : Math.PI * 0.9), 0.045);
const smile = (width = 0.2, y = 0.55) => line(arcPoints(0.5, y, width, Math.PI * 0.15, Math.PI * 0.85), 0.05);
const frown = (y = 0.78) => line(arcPoints(0.5, y, 0.16, Math.PI * 1.2, Math.PI * 1.8), 0.05);
const tear = (cx: number, cy: number) =>
  union(
    circle(cx, cy, 0.055),
    polygon([
      [cx - 0.05, cy - 0.02],
      [cx + 0.05, cy - 0.02],
      [cx, cy - 0.13],
    ]),
  );

// A round face with an outline and one of a few expressions.
function face(skin: string, expression: Expression): Drawing {
  return (c) => {
    c.fill(circle(0.5, 0.5, 0.47), INK).fill(circle(0.5, 0.5, 0.43), skin);
    switch (expression) {
      case "grin":
        dotEyes(c);
        c.fill(minus(ellipse(0.5, 0.6, 0.22, 0.16), box(0, 0, 1, 0.6)), INK);
        c.fill(minus(ellipse(0.5, 0.6, 0.18, 0.11), box(0, 0, 1, 0.62)), WHITE);
        break;
      case "laugh":
        c.fill(closedEye(0.34, true), INK).fill(closedEye(0.66, true), INK);
        c.fill(minus(ellipse(0.5, 0.58, 0.24, 0.2), box(0, 0, 1, 0.58)), INK);
        c.fill(minus(ellipse(0.5, 0.66, 0.12, 0.08), box(0, 0, 1, 0.68)), "#e8545b");
        c.fill(tear(0.18, 0.55), "#4fb3ff").fill(tear(0.82, 0.55), "#4fb3ff");
        break;
      case "cry":
        c.fill(closedEye(0.34, false), INK).fill(closedEye(0.66, false), INK);
        c.fill(frown(), INK);
        c.fill(tear(0.33, 0.6), "#4fb3ff").fill(tear(0.67, 0.66), "#4fb3ff");
        break;
      case "wow":
        c.fill(circle(0.35, 0.38, 0.09), WHITE).fill(circle(0.65, 0.38, 0.09), WHITE);
        c.fill(circle(0.35, 0.39, 0.045), INK).fill(circle(0.65, 0.39, 0.045), INK);
        c.fill(ellipse(0.5, 0.68, 0.09, 0.12), INK);
        break;
      case "cool":
        c.fill(
          union(box(0.17, 0.33, 0.47, 0.48, 0.05), box(0.53, 0.33, 0.83, 0.48, 0.05), box(0.4, 0.35, 0.6, 0.39)),
          INK,
        );
        c.fill(box(0.22, 0.36, 0.3, 0.39, 0.01), "#8a8a8a").fill(box(0.58, 0.36, 0.66, 0.39, 0.01), "#8a8a8a");
        c.fill(line(arcPoints(0.55, 0.52, 0.18, Math.PI * 0.2, Math.PI * 0.7), 0.05), INK);
        break;
      case "love":
        c.fill(heart(0.34, 0.4, 0.2), "#e8333f").fill(heart(0.66, 0.4, 0.2), "#e8333f");
        c.fill(smile(0.2, 0.52), INK);
        break;
      case "sleepy":
        c.fill(line(points("0.26 0.44, 0.42 0.44"), 0.045), INK).fill(line(points("0.58 0.44, 0.74 0.44"), 0.045), INK);
        c.fill(ellipse(0.5, 0.68, 0.06, 0.05), INK);
        c.fill(line(points("0.7 0.12, 0.84 0.12, 0.7 0.26, 0.84 0.26"), 0.035), "#5b7cfa");
        break;
      case "angry":
        dotEyes(c);
        c.fill(line(points("0.24 0.27, 0.43 0.34"), 0.05), INK).fill(line(points("0.76 0.27, 0.57 0.34"), 0.05), INK);
        c.fill(frown(0.82), INK);
        break;
      case "think":
        dotEyes(c);
        c.fill(line(points("0.56 0.25, 0.74 0.22"), 0.045), INK);
        c.fill(line(points("0.38 0.68, 0.6 0.64"), 0.05), INK);
        c.fill(box(0.3, 0.72, 0.48, 0.9, 0.06), "#f0b54a").fill(line(points("0.45 0.72, 0.56 0.6"), 0.07), "#f0b54a");
        break;
      case "wink":
        c.fill(circle(0.35, 0.4, 0.055), INK).fill(closedEye(0.66, true), INK);
        c.fill(smile(), INK);
        c.fill(minus(ellipse(0.58, 0.7, 0.07, 0.09), box(0, 0, 1, 0.7)), "#e8545b");
        break;
    }
  };
}

const flame: Drawing = (c) => {
  const outer = polygon(
    points(
      "0.5 0.04, 0.64 0.26, 0.7 0.16, 0.84 0.45, 0.86 0.66, 0.76 0.86, 0.5 0.96, 0.24 0.86, 0.14 0.66, 0.18 0.42, 0.3 0.22, 0.36 0.34",
    ),
  );
  c.fill(union(outer, ellipse(0.5, 0.72, 0.35, 0.24)), "#ff6a00");
  c.fill(union(polygon(points("0.5 0.36, 0.66 0.62, 0.5 0.9, 0.34 0.62")), ellipse(0.5, 0.74, 0.17, 0.16)), "#ffd23f");
};

const crown =
  (colour: string): Drawing =>
  (c) => {
    c.fill(polygon(points("0.12 0.3, 0.32 0.52, 0.5 0.2, 0.68 0.52, 0.88 0.3, 0.8 0.78, 0.2 0.78")), colour);
    c.fill(box(0.2, 0.72, 0.8, 0.84, 0.02), colour);
    for (const x of [0.12, 0.5, 0.88]) c.fill(circle(x, x === 0.5 ? 0.18 : 0.28, 0.06), colour);
    c.fill(circle(0.5, 0.62, 0.06), "#e8333f");
  };

const gem =
  (colour: string, shine = "#ffffff99"): Drawing =>
  (c) => {
    c.fill(polygon(points("0.2 0.36, 0.34 0.16, 0.66 0.16, 0.8 0.36, 0.5 0.88")), colour);
    c.fill(polygon(points("0.34 0.16, 0.5 0.36, 0.66 0.16")), shine);
    c.fill(polygon(points("0.2 0.36, 0.8 0.36, 0.5 0.88")), "#00000022");
  };

const frog: Drawing = (c) => {
  c.fill(ellipse(0.5, 0.6, 0.44, 0.32), "#3f9b3a").fill(ellipse(0.5, 0.62, 0.4, 0.28), "#6cc24a");
  for (const x of [0.28, 0.72])
    c.fill(circle(x, 0.32, 0.15), "#6cc24a")
      .fill(circle(x, 0.32, 0.09), WHITE)
      .fill(circle(x, 0.33, 0.05), INK);
  c.fill(line(arcPoints(0.5, 0.6, 0.26, Math.PI * 0.15, Math.PI * 0.85), 0.04), "#2d6b28");
  c.fill(ellipse(0.3, 0.62, 0.06, 0.035), "#f28da0").fill(ellipse(0.7, 0.62, 0.06, 0.035), "#f28da0");
};

const cat: Drawing = (c) => {
  const ears = union(
    polygon(points("0.14 0.1, 0.42 0.3, 0.18 0.48")),
    polygon(points("0.86 0.1, 0.58 0.3, 0.82 0.48")),
  );
  c.fill(union(ears, ellipse(0.5, 0.58, 0.4, 0.34)), "#f2a541");
  c.fill(polygon(points("0.2 0.2, 0.34 0.3, 0.22 0.38")), "#f7d2a0").fill(
    polygon(points("0.8 0.2, 0.66 0.3, 0.78 0.38")),
    "#f7d2a0",
  );
  c.fill(ellipse(0.36, 0.52, 0.05, 0.07), INK).fill(ellipse(0.64, 0.52, 0.05, 0.07), INK);
  c.fill(polygon(points("0.46 0.63, 0.54 0.63, 0.5 0.68")), "#e8545b");
  c.fill(line(points("0.5 0.68, 0.44 0.74"), 0.03), INK).fill(line(points("0.5 0.68, 0.56 0.74"), 0.03), INK);
  for (const y of [0.64, 0.7])
    c.fill(
      line(
        [
          [0.04, y],
          [0.26, y + 0.01],
        ],
        0.02,
      ),
      INK,
    ).fill(
      line(
        [
          [0.74, y + 0.01],
          [0.96, y],
        ],
        0.02,
      ),
      INK,
    );
};

const ghost: Drawing = (c) => {
  const body = union(circle(0.5, 0.4, 0.32), box(0.18, 0.4, 0.82, 0.8));
  const hem = union(circle(0.29, 0.82, 0.1), circle(0.5, 0.82, 0.1), circle(0.71, 0.82, 0.1));
  c.fill(minus(union(body, hem), union(circle(0.395, 0.9, 0.06), circle(0.605, 0.9, 0.06))), "#eef1ff");
  c.fill(ellipse(0.4, 0.4, 0.05, 0.08), INK).fill(ellipse(0.6, 0.4, 0.05, 0.08), INK);
  c.fill(ellipse(0.5, 0.58, 0.06, 0.07), INK);
};

const moon: Drawing = (c) => {
  c.fill(minus(circle(0.5, 0.5, 0.4), circle(0.68, 0.38, 0.34)), "#ffd96a");
  c.fill(star(0.74, 0.68, 0.1, 0.04), "#fff4c2").fill(star(0.82, 0.3, 0.06, 0.025), "#fff4c2");
};

const note: Drawing = (c) => {
  c.fill(ellipse(0.3, 0.76, 0.14, 0.1), "#a259ff").fill(ellipse(0.7, 0.66, 0.14, 0.1), "#a259ff");
  c.fill(line(points("0.42 0.74, 0.42 0.2, 0.82 0.12, 0.82 0.64"), 0.07), "#a259ff");
};

const bolt =
  (colour: string): Drawing =>
  (c) =>
    c.fill(polygon(points("0.58 0.04, 0.2 0.56, 0.46 0.56, 0.38 0.96, 0.8 0.42, 0.53 0.42")), colour);

const bun: Drawing = (c) => {
  c.fill(ellipse(0.5, 0.58, 0.44, 0.34), "#f6e7d7").fill(ellipse(0.5, 0.52, 0.4, 0.28), "#fff6ec");
  c.fill(circle(0.36, 0.56, 0.04), INK).fill(circle(0.64, 0.56, 0.04), INK);
  c.fill(ellipse(0.26, 0.64, 0.06, 0.035), "#f7a8b8").fill(ellipse(0.74, 0.64, 0.06, 0.035), "#f7a8b8");
  c.fill(line(arcPoints(0.5, 0.6, 0.06, Math.PI * 0.1, Math.PI * 0.9), 0.03), INK);
};

const feather: Drawing = (c) => {
  c.fill(polygon(points("0.82 0.08, 0.62 0.18, 0.3 0.5, 0.22 0.8, 0.5 0.72, 0.8 0.4")), "#3fb6a8");
  c.fill(line(points("0.82 0.08, 0.14 0.92"), 0.03), "#1d5c55");
};

const pixelHeart: Drawing = (c) => {
  const rows = ["0110110", "1111111", "1111111", "0111110", "0011100", "0001000"];
  const cell = 1 / 8;
  rows.forEach((row, y) =>
    [...row].forEach((bit, x) => {
      if (bit === "1") c.fill(box((x + 0.5) * cell, (y + 1) * cell, (x + 1.5) * cell, (y + 2) * cell), "#ff3d6e");
    }),
  );
  c.fill(box(1.5 * cell, 2 * cell, 2.5 * cell, 3 * cell), "#ffffffaa");
};

const gg: Drawing = (c) => {
  c.fill(box(0.04, 0.2, 0.96, 0.8, 0.14), "#53fc18");
  for (const cx of [0.3, 0.7])
    c.fill(
      line(
        [
          ...arcPoints(cx, 0.5, 0.17, -Math.PI * 0.25, -Math.PI * 1.75),
          [cx + 0.02, 0.5 + 0.12],
          [cx + 0.02, 0.5],
          [cx - 0.06, 0.5],
        ],
        0.07,
      ),
      INK,
    );
};

// Emote drawings by design name.
export const EMOTE_DRAWINGS: Record<string, Drawing> = {
  grin: face("#ffcc4d", "grin"),
  laugh: face("#ffcc4d", "laugh"),
  cry: face("#ffcc4d", "cry"),
  wow: face("#ffcc4d", "wow"),
  cool: face("#ffcc4d", "cool"),
  love: face("#ffcc4d", "love"),
  sleepy: face("#ffd98a", "sleepy"),
  angry: face("#ff7b5c", "angry"),
  think: face("#ffcc4d", "think"),
  wink: face("#ffcc4d", "wink"),
  alien: face("#9be36b", "wow"),
  flame,
  crown: crown("#ffc83d"),
  gem: gem("#4fc3f7"),
  frog,
  cat,
  ghost,
  moon,
  note,
  bolt: bolt("#ffd23f"),
  bun,
  feather,
  pixelHeart,
  heart: (c) => c.fill(heart(0.5, 0.5, 0.86), "#e8333f").fill(ellipse(0.3, 0.3, 0.08, 0.05), "#ffffff88"),
  star: (c) => c.fill(star(0.5, 0.54, 0.46, 0.2), "#ffc83d").fill(star(0.5, 0.54, 0.3, 0.13), "#ffe08a"),
  gg,
};

// A badge: a symbol in white on a rounded square of the badge's colour.
function tile(colour: string, symbol: Shape): Drawing {
  return (c) => c.fill(box(0, 0, 1, 1, 0.2), colour).fill(symbol, WHITE);
}

const sword = union(
  polygon(points("0.76 0.14, 0.86 0.14, 0.86 0.24, 0.4 0.7, 0.3 0.6")),
  line(points("0.2 0.56, 0.44 0.8"), 0.09),
  line(points("0.3 0.7, 0.16 0.84"), 0.1),
);
const check = line(points("0.24 0.52, 0.42 0.7, 0.76 0.32"), 0.13);
const gift = union(
  box(0.18, 0.44, 0.82, 0.84, 0.04),
  box(0.14, 0.32, 0.86, 0.44, 0.03),
  line(arcPoints(0.38, 0.28, 0.09, Math.PI * 0.3, Math.PI * 1.9), 0.06),
  line(arcPoints(0.62, 0.28, 0.09, Math.PI * 1.1, Math.PI * 2.7), 0.06),
);
const broadcast = union(
  circle(0.5, 0.5, 0.1),
  line(arcPoints(0.5, 0.5, 0.22, Math.PI * 0.75, Math.PI * 1.25), 0.07),
  line(arcPoints(0.5, 0.5, 0.22, -Math.PI * 0.25, Math.PI * 0.25), 0.07),
  line(arcPoints(0.5, 0.5, 0.36, Math.PI * 0.78, Math.PI * 1.22), 0.07),
  line(arcPoints(0.5, 0.5, 0.36, -Math.PI * 0.22, Math.PI * 0.22), 0.07),
);
const crownMark = polygon(points("0.16 0.32, 0.34 0.5, 0.5 0.24, 0.66 0.5, 0.84 0.32, 0.76 0.74, 0.24 0.74"));
const gemMark = polygon(points("0.2 0.38, 0.34 0.2, 0.66 0.2, 0.8 0.38, 0.5 0.84"));
const starMark = star(0.5, 0.54, 0.36, 0.16);

// Badge drawings by badge type, Kick's and Twitch's.
export const BADGE_DRAWINGS: Record<string, Drawing> = {
  broadcaster: tile("#e91916", broadcast),
  moderator: tile("#00ad03", sword),
  vip: tile("#e005b9", gemMark),
  og: tile("#2d8cff", crownMark),
  founder: tile("#d68a00", starMark),
  subscriber: tile("#7b5cff", starMark),
  verified: (c) => c.fill(circle(0.5, 0.5, 0.5), "#1da1f2").fill(check, WHITE),
  sub_gifter: tile("#9146ff", gift),
};

// A subscriber badge of a tier: the star on the tier's colour, with a ring from the third tier on.
export function subscriberBadge(tier: number): Drawing {
  const colours = ["#8d6e63", "#9e9e9e", "#ffb300", "#26c6da", "#e040fb"];
  return (c) => {
    c.fill(box(0, 0, 1, 1, 0.2), colours[tier % colours.length]!).fill(starMark, WHITE);
    if (tier >= 2) c.fill(minus(circle(0.5, 0.52, 0.46), circle(0.5, 0.52, 0.4)), "#ffffffbb");
  };
}

// A profile frame: a ring of the frame's colours with sparkles, empty in the middle for the avatar.
export function frameDrawing(colours: [string, string]): Drawing {
  return (c) => {
    c.fill(minus(circle(0.5, 0.5, 0.5), circle(0.5, 0.5, 0.4)), colours[0]);
    for (let i = 0; i < 8; i++) {
      const angle = (i * Math.PI) / 4;
      c.fill(star(0.5 + 0.45 * Math.cos(angle), 0.5 + 0.45 * Math.sin(angle), 0.07, 0.03, 4), colours[1]);
    }
  };
}

// A Moravel profile badge: the symbol of its design in a medal.
export function medal(colour: string, design: string): Drawing {
  const symbol = EMOTE_DRAWINGS[design] ?? EMOTE_DRAWINGS.star!;
  return (c) => {
    c.fill(circle(0.5, 0.5, 0.5), colour).fill(circle(0.5, 0.5, 0.42), "#1b1b2a");
    symbol(inset(c, 0.2));
  };
}

const hashOf = (text: string) => {
  let hash = 2166136261;
  for (const char of text) hash = Math.imul(hash ^ char.charCodeAt(0), 16777619) >>> 0;
  return hash;
};

// An avatar: a symmetric 5 × 5 pattern in a colour of the name's own on a pale ground, the same for a name
// on every run.
export function avatarDrawing(name: string): Drawing {
  const hash = hashOf(name.toLowerCase());
  const hue = hash % 360;
  return (c) => {
    c.fill(box(0, 0, 1, 1), hsl(hue, 0.35, 0.9));
    const colour = hsl(hue, 0.6, 0.5);
    for (let y = 0; y < 5; y++)
      for (let x = 0; x < 3; x++) {
        if (((hash >>> (y * 3 + x + 8)) & 1) === 0) continue;
        for (const column of new Set([x, 4 - x]))
          c.fill(box(0.1 + column * 0.16, 0.1 + y * 0.16, 0.26 + column * 0.16, 0.26 + y * 0.16), colour);
      }
  };
}

function hsl(hue: number, saturation: number, lightness: number): string {
  const k = (n: number) => (n + hue / 30) % 12;
  const a = saturation * Math.min(lightness, 1 - lightness);
  const f = (n: number) => lightness - a * Math.max(-1, Math.min(k(n) - 3, 9 - k(n), 1));
  return `#${[f(0), f(8), f(4)]
    .map((v) =>
      Math.round(v * 255)
        .toString(16)
        .padStart(2, "0"),
    )
    .join("")}`;
}
