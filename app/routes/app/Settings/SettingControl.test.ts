import { describe, expect, it } from "vitest";
import { numberFromField } from "./SettingControl";

describe("numberFromField", () => {
  it.each([
    ["", false, 0],
    ["13.5", false, 13.5],
    ["-2", false, -2],
    // A half-typed number: engines report it as bad input with an empty value, or give the text itself.
    ["", true, undefined],
    ["-", false, undefined],
    ["1e", false, undefined],
    ["1e999", false, undefined],
  ])("%j (bad input %s) stores %s", (text, badInput, expected) => {
    expect(numberFromField(text, badInput)).toBe(expected);
  });
});
