import { describe, expect, it } from "vitest";
import { mergeClassNames } from "./utils";

describe("mergeClassNames", () => {
  it.each([
    [["px-4 py-2", "py-3"], "px-4 py-3"],
    [["p-2", false], "p-2"],
    [[{ outline: true, hidden: false, block: null }], "outline"],
    [["a", ["b", ["c", [0, null, undefined, ""]]], 7], "a b c 7"],
    // A whole property removes earlier parts of it, not the other way round.
    [["px-2 pt-1", "p-4"], "p-4"],
    [["p-4", "px-2"], "p-4 px-2"],
    [["rounded-t-md", "rounded-lg"], "rounded-lg"],
    // The caller's fills win over a variant's, each under its own state prefix.
    [
      ["bg-foreground/10 hover:bg-foreground/20", "bg-background hover:bg-foreground/5"],
      "bg-background hover:bg-foreground/5",
    ],
    [["md:p-2 hover:p-1", "p-4"], "md:p-2 hover:p-1 p-4"],
    [["!p-2", "p-4"], "!p-2 p-4"],
    // Theme colours are colours, not sizes: a text colour and a text size both stay.
    [["text-sm text-foreground", "text-destructive-foreground"], "text-sm text-destructive-foreground"],
    [["h-9 min-h-9", "h-8"], "min-h-9 h-8"],
    [["mv-button px-2", "mv-input"], "mv-button px-2 mv-input"],
  ])("%j gives %j", (inputs, expected) => {
    expect(mergeClassNames(...(inputs as Parameters<typeof mergeClassNames>))).toBe(expected);
  });
});
