// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useFollowLatest } from "./useFollowLatest";

// A scroller 200 px tall over 2,000 px of rows, resting at the bottom: happy-dom lays nothing out. Like the
// browser it bounds the offset to the bottom, and it counts the jumps there (writes of the whole height).
function fakeScroller() {
  const element = document.createElement("div");
  let top = 1800;
  let jumps = 0;
  Object.defineProperties(element, {
    scrollHeight: { value: 2000 },
    clientHeight: { value: 200 },
    scrollTop: {
      get: () => top,
      set: (value: number) => {
        if (value === 2000) jumps++;
        top = Math.min(Math.max(0, value), 1800);
      },
    },
  });
  document.body.append(element);
  return { element, jumps: () => jumps };
}

function follow() {
  const { element, jumps } = fakeScroller();
  const hook = renderHook(() => useFollowLatest({ current: element }));
  const scrollTo = (offset: number) =>
    act(() => {
      element.scrollTop = offset;
      element.dispatchEvent(new Event("scroll"));
    });
  // The user's wheel, then the view moving up by it, report by report.
  const wheelUp = () => {
    element.dispatchEvent(new WheelEvent("wheel", { deltaY: -100 }));
    for (const offset of [1500, 1200, 1000]) scrollTo(offset);
  };
  const key = (type: "keydown" | "keyup") =>
    act(() => void window.dispatchEvent(new KeyboardEvent(type, { key: "Alt" })));
  return { element, hook, jumps, scrollTo, wheelUp, key };
}

afterEach(() => {
  cleanup();
  document.body.replaceChildren();
});

describe("useFollowLatest", () => {
  it("pauses for the user's wheel only: the program's and the list's own scrolling never pause it", () => {
    const { hook, jumps, scrollTo, wheelUp } = follow();
    expect(jumps()).toBe(1);
    for (const offset of [1500, 1200, 1000]) scrollTo(offset);
    expect(hook.result.current.paused).toBe(false);
    expect(hook.result.current.isPaused()).toBe(false);
    wheelUp();
    expect(hook.result.current.paused).toBe(true);
    expect(hook.result.current.isPaused()).toBe(true);
  });

  it("jumps to the latest and follows again, even when the jump's first report lands short of the bottom", () => {
    const { element, hook, jumps, scrollTo, wheelUp } = follow();
    wheelUp();
    act(() => hook.result.current.scrollToLatest());
    expect(hook.result.current.paused).toBe(false);
    expect(element.scrollTop).toBe(1800);
    expect(jumps()).toBeGreaterThan(1);
    // The wheel still turning: a report that counts as the user's.
    element.dispatchEvent(new WheelEvent("wheel", { deltaY: 100 }));
    scrollTo(1750);
    expect(hook.result.current.paused).toBe(false);
  });

  it("holds still while Alt is held, whatever the reports say, and jumps to the latest on its release", () => {
    const { element, hook, jumps, scrollTo, key } = follow();
    key("keydown");
    expect(hook.result.current.paused).toBe(true);
    element.dispatchEvent(new WheelEvent("wheel", { deltaY: 100 }));
    scrollTo(1000);
    scrollTo(1800);
    expect(hook.result.current.paused).toBe(true);
    const before = jumps();
    key("keyup");
    expect(hook.result.current.paused).toBe(false);
    expect(jumps()).toBeGreaterThan(before);
  });
});
