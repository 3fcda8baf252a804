// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PublishedView } from "~/features/relay/stores/messageLog";
import { useChatList } from "./useChatList";

const VIEWPORT = 400;

// happy-dom lays nothing out. The scroller's height is the rows' box, its offset bounded as the browser
// bounds it; the browser's size reports are sent where a drawing's layout would send them.
const offsets = new WeakMap<Element, number>();
const scrollHeight = (element: Element) => parseFloat((element.firstElementChild as HTMLElement).style.height) || 0;
let observed = new Set<Element>();
let callback: ResizeObserverCallback | undefined;
let rowSize: (seq: number) => number = () => 100;

function report(targets: Iterable<Element> = observed) {
  const entries = [...targets].map((target) => {
    const seq = (target as HTMLElement).dataset.seq;
    const blockSize =
      seq === undefined
        ? target.hasAttribute("data-scroller")
          ? VIEWPORT
          : scrollHeight(target.parentElement!)
        : rowSize(Number(seq));
    return { target, borderBoxSize: [{ blockSize, inlineSize: 300 }] };
  });
  act(() => callback?.(entries as never, {} as never));
}

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.firstElementChild ? scrollHeight(this) : 0;
  });
  vi.spyOn(HTMLElement.prototype, "scrollTop", "get").mockImplementation(function (this: HTMLElement) {
    return offsets.get(this) ?? 0;
  });
  vi.spyOn(HTMLElement.prototype, "scrollTop", "set").mockImplementation(function (this: HTMLElement, value: number) {
    // WebKit keeps whole pixels.
    offsets.set(this, Math.floor(Math.min(Math.max(0, value), Math.max(0, scrollHeight(this) - VIEWPORT))));
  });
  vi.stubGlobal(
    "ResizeObserver",
    class {
      constructor(reported: ResizeObserverCallback) {
        callback = reported;
      }
      observe(target: Element) {
        observed.add(target);
      }
      unobserve(target: Element) {
        observed.delete(target);
      }
      disconnect() {
        observed.clear();
      }
    },
  );
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  observed = new Set();
  callback = undefined;
  rowSize = () => 100;
});

function List({ view, paused }: { view: PublishedView; paused: { current: boolean } }) {
  const scroller = useRef<HTMLDivElement>(null);
  const { rows, rowRef, rowsRef } = useChatList(scroller, view, () => paused.current);
  return (
    <div ref={scroller} data-scroller="">
      <div ref={rowsRef}>
        {rows.map(({ seq, key }) => (
          <div key={key} data-seq={seq} ref={rowRef(seq)} />
        ))}
      </div>
    </div>
  );
}

function list(view: PublishedView, paused = false) {
  const state = { current: paused };
  const drawn = render(<List view={view} paused={state} />);
  const scroller = drawn.container.querySelector("[data-scroller]") as HTMLElement;
  const elements = () => [...scroller.querySelectorAll<HTMLElement>("[data-seq]")];
  const rows = () => elements().map((row) => Number(row.dataset.seq));
  // Rows lie in flow below the space the list leaves above them, each as tall as the browser reports.
  const top = (seq: number) => {
    const above = rows().filter((drawn) => drawn < seq);
    const space = parseFloat((scroller.firstElementChild as HTMLElement).style.paddingTop) || 0;
    return above.reduce((offset, drawn) => offset + rowSize(drawn), space) - scroller.scrollTop;
  };
  const scrollTo = (offset: number) =>
    act(() => {
      scroller.scrollTop = offset;
      scroller.dispatchEvent(new Event("scroll"));
    });
  return {
    state,
    scroller,
    elements,
    rows,
    top,
    scrollTo,
    redraw: (next: PublishedView) => drawn.rerender(<List view={next} paused={state} />),
  };
}

// A list of 100 rows, measured at the bottom, then paused and scrolled to each of `offsets` in turn.
function pausedAt(...offsets: number[]) {
  const drawn = list({ firstSeq: 0, length: 100 });
  report();
  report();
  drawn.state.current = true;
  for (const offset of offsets) {
    drawn.scrollTo(offset);
    report();
  }
  return drawn;
}

// A view kept where it was, less the one rounding to whole pixels of its offset.
const expectWithinPixel = (offset: number, expected: number) => expect(Math.abs(offset - expected)).toBeLessThan(1);

describe("useChatList", () => {
  it("draws the rows in view and three beyond once the sizes are in, and ends each drawing at the bottom", () => {
    const { scroller, rows, redraw } = list({ firstSeq: 0, length: 100 });
    report();
    report();
    // 100 rows of 100 px: the last four fill the 400 px view, three more above them.
    expect(rows()).toEqual([93, 94, 95, 96, 97, 98, 99]);
    expect(scroller.scrollTop).toBe(9600);
    redraw({ firstSeq: 0, length: 102 });
    report();
    expect(rows()).toEqual([95, 96, 97, 98, 99, 100, 101]);
    expect(scroller.scrollTop).toBe(9800);
  });

  it("gives the elements of the rows that left to the rows that came, each measured anew", () => {
    const { scroller, elements, rows, top, redraw } = list({ firstSeq: 0, length: 100 });
    report();
    report();
    const before = elements();
    const observe = vi.spyOn(ResizeObserver.prototype, "observe");
    // Two rows come at the end, as tall as the ones they replace: the browser reports no change of size,
    // so only observing their elements anew gets them measured.
    redraw({ firstSeq: 0, length: 102 });
    report();
    expect(rows()).toEqual([95, 96, 97, 98, 99, 100, 101]);
    expect(elements().every((row) => before.includes(row))).toBe(true);
    const taken = elements().filter((row) => Number(row.dataset.seq) >= 100);
    expect(observe.mock.calls.map(([target]) => target)).toEqual(expect.arrayContaining(taken));
    expect([100, 101].map(top)).toEqual([200, 300]);
    expect(scroller.scrollTop).toBe(9800);
  });

  it("keeps a paused view still when rows above it change size and when rows leave the front of the log", () => {
    const { rows, top, redraw, scroller } = pausedAt(5050);
    expect(rows()).toContain(50);
    expectWithinPixel(top(50), -50);
    // Rows above the view measured at other sizes than were assumed.
    rowSize = (seq) => (seq === 48 ? 300 : 100);
    report();
    expectWithinPixel(top(50), -50);
    // A full log: five rows leave the front, five come at the end; the view moves up by their height.
    const before = scroller.scrollTop;
    redraw({ firstSeq: 5, length: 100 });
    report();
    expectWithinPixel(top(50), -50);
    expect(scroller.scrollTop).toBeLessThan(before - 400);
  });

  // A paused view over a log that grows, each case a flood of new messages: the row at the top of the view
  // stays where it is on the page. The rows differ in height, and only the ones ever drawn are measured:
  // the rows between the two places the view was drawn at stay estimated.
  // Rows of fractional heights (as text lines are) leave at every publication in a flood.
  const mixed = (seq: number) => 40 + ((seq * 37) % 5) * 30;
  it.each([
    { name: "below the cap", rowSize: () => 100, next: [{ firstSeq: 0, length: 160 }] },
    { name: "at the cap", rowSize: () => 100, next: [{ firstSeq: 30, length: 100 }] },
    { name: "at the cap, rows of mixed heights", rowSize: mixed, next: [{ firstSeq: 30, length: 100 }] },
    { name: "at a burst that drops every row drawn before", rowSize: mixed, next: [{ firstSeq: 45, length: 100 }] },
    {
      name: "at the cap, rows of fractional heights, one publication after another",
      rowSize: (seq: number) => 43.05 + (seq % 3) * 21.5,
      next: Array.from({ length: 40 }, (_, i) => ({ firstSeq: i + 1, length: 100 })),
    },
  ])("holds a paused view still when new messages come $name", ({ rowSize: size, next }) => {
    rowSize = size;
    // Read from the start of the log, then half-way down: the rows between are never drawn.
    const { rows, top, redraw } = pausedAt(0, 5050);
    const first = rows().find((seq) => top(seq) + rowSize(seq) > 0)!;
    const at = top(first);
    for (const view of next) {
      redraw(view);
      report();
    }
    report();
    expectWithinPixel(top(first), at);
  });

  it("shows the first row at the top of a paused view when a burst drops the rows it showed", () => {
    const { rows, top, redraw, scroller } = pausedAt(1000);
    redraw({ firstSeq: 250, length: 100 });
    report();
    expect(scroller.scrollTop).toBe(0);
    expect(top(250)).toBe(0);
    expect(rows()[0]).toBe(250);
  });
});
