import { describe, expect, it } from "vitest";
import { type FollowState, followStep, initialFollow } from "./followRule";

describe("follow rule", () => {
  // A list 1,000 px long in a 200 px viewport: the bottom is offset 800.
  const report = (state: FollowState, offset: number, byUser = true) =>
    followStep(state, { offset, scrollSize: 1000, viewportSize: 200, byUser });

  it("pauses at the second report away from the bottom after one that moved up, not at the first", () => {
    const first = report({ ...initialFollow, lastOffset: 800 }, 500);
    expect(first).toEqual({ paused: false, movedUp: true, lastOffset: 500 });
    expect(report(first, 480).paused).toBe(true);
    // Moving down again far from the bottom keeps it paused until a near report after a downward one.
    const down = report(report(first, 480), 600);
    expect(down.paused).toBe(true);
    expect(report(down, 790).paused).toBe(false);
  });

  it("does not resume on a near report right after one that moved up", () => {
    const paused = { paused: true, movedUp: true, lastOffset: 780 };
    expect(report(paused, 775)).toEqual({ paused: true, movedUp: true, lastOffset: 775 });
  });

  it("counts a list shorter than its viewport as always near the bottom", () => {
    const short = followStep(
      { paused: true, movedUp: false, lastOffset: 0 },
      { offset: 0, scrollSize: 200, viewportSize: 200, byUser: true },
    );
    expect(short.paused).toBe(false);
  });

  it("lets no report of the program's own scrolling pause, resume or count as moving up", () => {
    // The list lowers the offset twice on its own (rows above the view measured smaller than held).
    const program = report(report({ ...initialFollow, lastOffset: 800 }, 500, false), 300, false);
    expect(program).toEqual({ paused: false, movedUp: false, lastOffset: 300 });
    // A user's upward report followed by the list's own change far from the bottom pauses nothing either.
    expect(report(report(program, 250), 100, false).paused).toBe(false);
    // A paused column stays paused when the program moves the view near the bottom.
    expect(report({ paused: true, movedUp: false, lastOffset: 100 }, 800, false).paused).toBe(true);
  });
});
