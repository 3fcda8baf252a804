import { describe, expect, it } from "vitest";
import { contrast, parseHex, readableColor, type ThemeName, themeBackground, toHsl } from "./readableColor";

const themes: ThemeName[] = ["light", "dark"];
// Pale, near-black, saturated and grey senders; one of each already readable on one theme only.
const colors = [
  "#E8E8E8",
  "#FFFFE0",
  "#FFDC00",
  "#7FDBFF",
  "#2ECC40",
  "#0000FF",
  "#B10DC9",
  "#111111",
  "#3a0000",
  "#888",
];

describe("readableColor", () => {
  it.each(themes.flatMap((theme) => colors.map((color) => ({ theme, color }))))(
    "draws $color on the $theme theme at 4.5:1 or more with its hue kept",
    ({ theme, color }) => {
      const drawn = readableColor(color, theme);
      const [rgb, original] = [parseHex(drawn)!, parseHex(color)!];
      expect(contrast(rgb, themeBackground(theme))).toBeGreaterThanOrEqual(4.5);
      const [[hue, saturation], [ownHue, ownSaturation]] = [toHsl(rgb), toHsl(original)];
      if (ownSaturation > 0) {
        expect(Math.abs(((hue - ownHue + 540) % 360) - 180)).toBeLessThan(6);
        expect(saturation).toBeCloseTo(ownSaturation, 1);
      } else expect(saturation).toBe(0);
    },
  );

  it("keeps a colour that is readable already, and one that is no hex colour", () => {
    expect(readableColor("#0000FF", "light")).toBe("#0000FF");
    expect(readableColor("#E8E8E8", "dark")).toBe("#E8E8E8");
    expect(readableColor("", "light")).toBe("");
    expect(readableColor("rebeccapurple", "dark")).toBe("rebeccapurple");
  });

  it("moves lightness only as far as it must", () => {
    const drawn = parseHex(readableColor("#E8E8E8", "light"))!;
    expect(contrast(drawn, themeBackground("light"))).toBeLessThan(4.7);
  });
});
