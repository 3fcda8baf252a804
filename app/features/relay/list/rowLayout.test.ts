import { describe, expect, it } from "vitest";
import { RowLayout } from "./rowLayout";

// Ten rows shown, seq 5 to 14, the first three measured.
function shown() {
  const layout = new RowLayout(20);
  layout.show(5, 10);
  layout.measure(5, 30);
  layout.measure(6, 50);
  layout.measure(7, 10);
  return layout;
}

describe("RowLayout", () => {
  it("places measured rows at their sizes and the others at the mean of the measured ones", () => {
    const layout = shown();
    expect(layout.estimate()).toBe(30);
    expect([5, 6, 7, 8, 14].map((seq) => layout.start(seq))).toEqual([0, 30, 80, 90, 270]);
    expect(layout.total()).toBe(300);
    // A new measure moves the rows after it, and the estimate with it.
    expect(layout.measure(6, 90)).toBe(true);
    expect(layout.measure(6, 90)).toBe(false);
    expect([7, 8].map((seq) => layout.start(seq))).toEqual([120, 130]);
    expect(layout.total()).toBeCloseTo(130 + 7 * (130 / 3));
  });

  it("guesses its initial size before any row is measured", () => {
    const layout = new RowLayout(20);
    layout.show(0, 3);
    expect(layout.total()).toBe(60);
    expect(layout.range(0, 100, 3)).toEqual({ from: 0, to: 3 });
  });

  it("forgets the rows dropped from the front and tells their height", () => {
    const layout = shown();
    expect(layout.show(5, 10)).toBe(0);
    // Seq 5 to 8 leave: 30 + 50 + 10 measured, one at the estimate of 30; four new rows come at the end.
    expect(layout.show(9, 10)).toBe(120);
    expect(layout.start(9)).toBe(0);
    // Nothing measured is left: the initial guess again.
    expect(layout.estimate()).toBe(20);
    expect(layout.measure(6, 40)).toBe(false);
  });

  it.each([
    { offset: 0, viewport: 40, overscan: 0, range: { from: 5, to: 7 } },
    { offset: 85, viewport: 10, overscan: 0, range: { from: 7, to: 9 } },
    { offset: 85, viewport: 10, overscan: 3, range: { from: 5, to: 12 } },
    { offset: 280, viewport: 400, overscan: 3, range: { from: 11, to: 15 } },
    { offset: 5000, viewport: 400, overscan: 3, range: { from: 11, to: 15 } },
  ])("draws the rows in a view of $viewport px at $offset and $overscan more each side", (c) => {
    expect(shown().range(c.offset, c.viewport, c.overscan)).toEqual(c.range);
  });

  it("finds the row at an offset, the last one past them all, none in an empty view", () => {
    const layout = shown();
    expect([0, 29, 30, 89, 90, 299, 10_000].map((offset) => layout.rowAt(offset))).toEqual([5, 5, 6, 7, 8, 14, 14]);
    expect(new RowLayout(20).rowAt(0)).toBeUndefined();
  });
});
