import { describe, expect, it } from "vitest";
import { httpsAddress } from "./httpsAddress";

describe("httpsAddress", () => {
  it.each([
    ["https://stream.example/a/b.m3u8?t=1", "https://stream.example/a/b.m3u8?t=1"],
    ["HTTPS://Stream.Example/A.m3u8", "https://stream.example/A.m3u8"],
    ["  https://stream.example/a.m3u8 \n", "https://stream.example/a.m3u8"],
    ["http://stream.example/a.m3u8", undefined],
    ["file:///etc/passwd", undefined],
    ["javascript:alert(1)", undefined],
    ["/relative/a.m3u8", undefined],
    ["stream.example/a.m3u8", undefined],
    ["https://", undefined],
    ["https:a", "https://a/"],
    ["", undefined],
    [null, undefined],
    [42, undefined],
  ])("%j gives %j", (text, expected) => {
    expect(httpsAddress(text)).toBe(expected);
  });
});
