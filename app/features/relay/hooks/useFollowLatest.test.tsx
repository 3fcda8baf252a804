// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import type { Virtualizer } from "@tanstack/react-virtual";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PublishedView } from "~/features/relay/stores/messageLog";
import { ESTIMATED_ROW, useFollowLatest } from "./useFollowLatest";

// A scroller 200 px tall over 2,000 px of rows, resting at the bottom: happy-dom lays nothing out. Like the
// browser it bounds the offset to the bottom, and it counts the jumps there (writes of the whole height).
function fakeScroller() {
  const element = document.createElement("div");
  element.append(document.createElement("div"));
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

// The browser's reports of new sizes, which come after a drawing's layout: happy-dom sends none, so a test
// sends them where a drawing would.
let reports: (() => void)[] = [];
class ReportedSizes {
  private readonly report: () => void;
  constructor(callback: ResizeObserverCallback) {
    this.report = () => callback([], this as never as ResizeObserver);
    reports.push(this.report);
  }
  observe() {}
  disconnect() {
    reports = reports.filter((report) => report !== this.report);
  }
}
const sizesReported = () => act(() => reports.forEach((report) => report()));

function follow(sizes: [number, number][] = [], view: PublishedView = { firstSeq: 0, length: 100 }) {
  const { element, jumps } = fakeScroller();
  // What the hook uses of the virtual list: its measured sizes by row key.
  const virtualizer = { itemSizeCache: new Map(sizes) };
  // One ref for the column's life, as a component holds it.
  const scroller = { current: element };
  const hook = renderHook(
    (shown: PublishedView) =>
      useFollowLatest(scroller, virtualizer as never as Virtualizer<HTMLDivElement, Element>, shown),
    {
      initialProps: view,
    },
  );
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
  // A drawing with more rows: the new view, then the report of the new sizes.
  const drawn = (shown: PublishedView) => {
    hook.rerender(shown);
    sizesReported();
  };
  return { element, hook, virtualizer, jumps, scrollTo, wheelUp, drawn };
}

beforeEach(() => vi.stubGlobal("ResizeObserver", ReportedSizes));

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  reports = [];
  document.body.replaceChildren();
});

describe("useFollowLatest", () => {
  it("follows new messages until the user's wheel takes the view up; the list's own scrolling never pauses it", () => {
    const { element, hook, jumps, scrollTo, wheelUp, drawn } = follow();
    expect(jumps()).toBeGreaterThan(0);

    for (const offset of [1500, 1200, 1000]) scrollTo(offset);
    const beforeDrawing = jumps();
    drawn({ firstSeq: 0, length: 101 });
    expect(hook.result.current.paused).toBe(false);
    expect(jumps()).toBe(beforeDrawing + 1);
    expect(element.scrollTop).toBe(1800);

    wheelUp();
    expect(hook.result.current.paused).toBe(true);
    const before = jumps();
    drawn({ firstSeq: 0, length: 102 });
    expect(jumps()).toBe(before);
    expect(element.scrollTop).toBe(1000);
  });

  it("jumps to the latest and follows again, even when the jump's first report lands short of the bottom", () => {
    const { element, hook, scrollTo, wheelUp, drawn } = follow();
    wheelUp();
    act(() => hook.result.current.scrollToLatest());
    expect(hook.result.current.paused).toBe(false);
    expect(element.scrollTop).toBe(1800);

    // The wheel still turning: a report that counts as the user's.
    element.dispatchEvent(new WheelEvent("wheel", { deltaY: 100 }));
    scrollTo(1750);
    expect(hook.result.current.paused).toBe(false);
    drawn({ firstSeq: 0, length: 101 });
    expect(element.scrollTop).toBe(1800);
  });

  it("keeps a paused view still when a full log drops rows from its front, and forgets their sizes", () => {
    // Seq 0 to 2 measured, seq 3 never drawn.
    const sizes: [number, number][] = [
      [0, 30],
      [1, 40],
      [2, 25],
      [7, 50],
    ];
    const { element, hook, virtualizer, wheelUp } = follow(sizes);
    wheelUp();
    hook.rerender({ firstSeq: 4, length: 100 });
    expect(element.scrollTop).toBe(1000 - (30 + 40 + 25 + ESTIMATED_ROW));
    expect([...virtualizer.itemSizeCache.keys()]).toEqual([7]);
    expect(hook.result.current.paused).toBe(true);
  });
});
