import { describe, expect, it } from "vitest";
import { UnsafeAddressError, address, path, query, segment } from "./address";

describe("address builder", () => {
  it.each([
    ["a/b", "a%2Fb"],
    ["a?b", "a%3Fb"],
    ["a#b", "a%23b"],
    ["100%", "100%25"],
    ["żółw ß", "%C5%BC%C3%B3%C5%82w%20%C3%9F"],
    ["", ""],
    ["...", "..."],
    [42, "42"],
  ])("puts %j into one segment as %j", (value, encoded) => {
    expect(segment(value)).toBe(encoded);
    const built = new URL(address("https://api.example", path`/c/${value}/x`));
    expect(built.pathname).toBe(`/c/${encoded}/x`);
    expect(built.search + built.hash).toBe("");
  });

  it.each([".", ".."])("refuses the segment %j before anything is built", (value) => {
    expect(() => path`/c/${value}`).toThrow(UnsafeAddressError);
  });

  it("encodes query members as components in their order", () => {
    expect(query({ q: "a&b=c #d", n: 5 })).toBe("?q=a%26b%3Dc%20%23d&n=5");
    expect(query({})).toBe("");
    const built = new URL(address("https://api.example/", path`/s`, { q: "x/../y?" }));
    expect(built.searchParams.get("q")).toBe("x/../y?");
    expect(built.pathname).toBe("/s");
  });
});
