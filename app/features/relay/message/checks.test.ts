import { describe, expect, it } from "vitest";
import { messageTime } from "./messageTime";
import { gradientImage } from "./profileGradient";
import { httpsImage } from "./safeImage";

describe("httpsImage", () => {
  it.each([
    ["https://cdn.example/a.png", "https://cdn.example/a.png"],
    ["//cdn.7tv.example/emote/1/2x.webp", "https://cdn.7tv.example/emote/1/2x.webp"],
    ["http://cdn.example/a.png", undefined],
    ["javascript:alert(1)", undefined],
    ["data:image/png;base64,AAAA", undefined],
    ["/relative.png", undefined],
    ["", undefined],
    [42, undefined],
    [{ toString: () => "https://x.example" }, undefined],
  ])("%j gives %j", (value, expected) => {
    expect(httpsImage(value)).toBe(expected);
  });
});

describe("gradientImage", () => {
  it.each([
    [
      "linear-gradient(90deg, #ff0000 0%, rgba(0, 0, 255, 0.5) 100%)",
      "linear-gradient(90deg, #ff0000 0%, rgba(0, 0, 255, 0.5) 100%)",
    ],
    [
      "background: radial-gradient(circle, hsl(10 50% 50% / 80%), transparent);",
      "radial-gradient(circle, hsl(10 50% 50% / 80%), transparent)",
    ],
    ["  background-image:linear-gradient(to right, red, blue)  ", "linear-gradient(to right, red, blue)"],
    ["linear-gradient(red, blue), url(https://track.example/x)", undefined],
    ["linear-gradient(url(https://track.example/x), red)", undefined],
    ["linear-gradient(var(--x), red)", undefined],
    ["linear-gradient(red, blue); color: transparent", undefined],
    ["color: red; background: linear-gradient(red, blue)", undefined],
    ['linear-gradient(red, "blue")', undefined],
    ["linear-gradient(red, \\62lue)", undefined],
    ["linear-gradient(rgb(rgb(1,2,3)), red)", undefined],
    ["linear-gradient(red, blue))", undefined],
    ["conic-gradient(red, blue)", undefined],
    ["url(x)", undefined],
    [`linear-gradient(${"red, ".repeat(1000)}blue)`, undefined],
    [null, undefined],
  ])("%j gives %j", (css, expected) => {
    expect(gradientImage(css)).toBe(expected);
  });
});

describe("messageTime", () => {
  it.each([
    [new Date(2026, 11, 16, 15, 7), true, "03:07 PM"],
    [new Date(2026, 11, 16, 15, 7), false, "15:07"],
    [new Date(2026, 11, 16, 0, 5), false, "00:05"],
    [new Date(2026, 11, 16, 0, 5), true, "12:05 AM"],
  ])("%s with twelveHour %s shows %s", (date, twelveHour, shown) => {
    expect(messageTime(date.toISOString(), twelveHour)).toBe(shown);
  });

  it("shows no time for a createdAt that is not a date", () => {
    expect(messageTime("yesterday-ish", true)).toBeUndefined();
  });
});
