import { describe, expect, it } from "vitest";
import { parseKickContent } from "./parseKickContent";

const host = (id: string) => `https://files.kick.example/emotes/${id}/fullsize`;
const emote = (id: string, value: string) => ({ type: "emote", value, src: host(id) });
const text = (value: string) => ({ type: "text", value });

describe("parseKickContent", () => {
  it.each([
    [
      "plain words, whitespace runs collapsed and ends trimmed",
      "  hello \n\t big   world  ",
      [text("hello big world")],
    ],
    ["an emote between words", "hi [emote:37226:KEKW] there", [text("hi"), emote("37226", "KEKW"), text("there")]],
    [
      "an emote glued between two words",
      "left[emote:1:a_b|c-d]right",
      [text("left"), emote("1", "a_b|c-d"), text("right")],
    ],
    ["emotes only", "[emote:1:A][emote:2:B]", [emote("1", "A"), emote("2", "B")]],
    ["a name with a blank stays text, unchanged", "x [emote:5:two words] y", [text("x [emote:5:two words] y")]],
    ["a name with other characters stays text", "[emote:5:na.me]", [text("[emote:5:na.me]")]],
    ["no digits is no token", "[emote::x] [emote:a:x]", [text("[emote::x] [emote:a:x]")]],
    ["an empty name is no token", "[emote:5:]", [text("[emote:5:]")]],
    ["an unclosed opening stays a word", "a [emote:5:x b", [text("a [emote:5:x b")]],
    ["a token holding a plain one inside counts as that emote", "[emote:1:a [emote:2:b]", [emote("2", "b")]],
    ["empty text", "   ", []],
  ])("%s", (_, content, parts) => {
    expect(parseKickContent(content, host)).toEqual(parts);
  });

  // A backtracking pattern would rescan the rest of the line at every opening and never finish here.
  it.each([
    ["never closed", "", (openings: string) => [text(`a ${openings} b`)]],
    // One token then, up to the one "]"; the plain emote inside it is the last opening's.
    ["closed only at its very end", "x]", () => [text("a"), emote("1", "x"), text("b")]],
  ])("cuts a megabyte line of openings %s", (_, end, parts) => {
    const openings = `${"[emote:1:".repeat(110_000)}${end}`;
    expect(parseKickContent(`a ${openings} b`, host)).toEqual(parts(openings));
  });
});
