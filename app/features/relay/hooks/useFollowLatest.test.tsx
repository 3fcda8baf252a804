// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import type { Virtualizer } from "@tanstack/react-virtual";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PublishedView } from "~/features/relay/stores/messageLog";
import { ESTIMATED_ROW, useFollowLatest } from "./useFollowLatest";

// A scroller 200 px tall over 2,000 px of rows, resting at the bottom: happy-dom lays nothing out.
function fakeScroller() {
  const element = document.createElement("div");
  let top = 1800;
  Object.defineProperties(element, {
    scrollHeight: { value: 2000 },
    clientHeight: { value: 200 },
    scrollTop: { get: () => top, set: (value: number) => void (top = value) },
  });
  document.body.append(element);
  return element;
}

// What the hook uses of the virtual list: its measured sizes by row key, and its jumps.
function fakeVirtualizer(sizes: [number, number][] = []) {
  return {
    itemSizeCache: new Map(sizes),
    scrollToIndex: vi.fn(),
    cancelScroll: vi.fn(),
    getTotalSize: () => 2000,
  };
}

function follow(virtualizer = fakeVirtualizer(), view: PublishedView = { firstSeq: 0, length: 100 }) {
  const element = fakeScroller();
  const hook = renderHook(
    (shown: PublishedView) =>
      useFollowLatest({ current: element }, virtualizer as never as Virtualizer<HTMLDivElement, Element>, shown),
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
  return { element, hook, virtualizer, scrollTo, wheelUp };
}

afterEach(() => {
  cleanup();
  document.body.replaceChildren();
});

describe("useFollowLatest", () => {
  it("follows new messages until the user's wheel takes the view up; the list's own scrolling never pauses it", () => {
    const { hook, virtualizer, scrollTo, wheelUp } = follow();
    expect(virtualizer.scrollToIndex).toHaveBeenLastCalledWith(99, { align: "end" });

    for (const offset of [1500, 1200, 1000]) scrollTo(offset);
    hook.rerender({ firstSeq: 0, length: 101 });
    expect(hook.result.current.paused).toBe(false);
    expect(virtualizer.scrollToIndex).toHaveBeenLastCalledWith(100, { align: "end" });

    wheelUp();
    expect(hook.result.current.paused).toBe(true);
    const jumps = virtualizer.scrollToIndex.mock.calls.length;
    hook.rerender({ firstSeq: 0, length: 102 });
    expect(virtualizer.scrollToIndex).toHaveBeenCalledTimes(jumps);
  });

  it("jumps to the latest and follows again, even when the jump's first report lands short of the bottom", () => {
    const { element, hook, virtualizer, scrollTo, wheelUp } = follow();
    wheelUp();
    act(() => hook.result.current.scrollToLatest());
    expect(hook.result.current.paused).toBe(false);
    expect(virtualizer.scrollToIndex).toHaveBeenLastCalledWith(99, { align: "end" });

    // The wheel still turning: a report that counts as the user's.
    element.dispatchEvent(new WheelEvent("wheel", { deltaY: 100 }));
    scrollTo(1750);
    expect(hook.result.current.paused).toBe(false);
    hook.rerender({ firstSeq: 0, length: 101 });
    expect(virtualizer.scrollToIndex).toHaveBeenLastCalledWith(100, { align: "end" });
  });

  it("keeps a paused view still when a full log drops rows from its front, and forgets their sizes", () => {
    // Seq 0 to 2 measured, seq 3 never drawn.
    const sizes: [number, number][] = [
      [0, 30],
      [1, 40],
      [2, 25],
      [7, 50],
    ];
    const { element, hook, virtualizer, wheelUp } = follow(fakeVirtualizer(sizes));
    wheelUp();
    hook.rerender({ firstSeq: 4, length: 100 });
    expect(element.scrollTop).toBe(1000 - (30 + 40 + 25 + ESTIMATED_ROW));
    expect([...virtualizer.itemSizeCache.keys()]).toEqual([7]);
    expect(hook.result.current.paused).toBe(true);
  });
});
