import type { PublishedView } from "~/features/relay/stores/messageLog";
import { RowLayout } from "./rowLayout";

export const ESTIMATED_ROW = 20;
const OVERSCAN = 3;

// The jump to the latest row: one write of the offset, which the browser bounds to the bottom.
export function toBottom(element: HTMLElement | null) {
  if (element) element.scrollTop = element.scrollHeight;
}

export interface DrawnRows {
  readonly from: number;
  readonly to: number;
  // The key of each drawn row's element, `slots[seq - from]`. A row keeps its element while it is drawn, and
  // a row coming into the drawing takes over the element of one that left: under a flood, making new rows
  // and leaving the old ones to the collector costs far more memory than filling in the old ones.
  readonly slots: readonly number[];
}

// One chat column's virtual list outside of React: where its rows lie, which of them are drawn, and the
// space it leaves around them. The column draws the rows `drawn` names (a snapshot for useSyncExternalStore)
// in flow, below a space as tall as the rows before them, in a box as tall as all rows; the browser places
// them, which costs a busy column far less than moving each drawn row itself. Everything else happens
// between drawings, in the browser's size and scroll reports, so that a measured row needs no drawing of
// its own. While `isPaused` says no, it keeps the view at the bottom; while paused, the rows in view stay
// where they are whatever sizes arrive above them or rows leave the front of the log.
export class ChatListModel {
  private readonly layout = new RowLayout(ESTIMATED_ROW);
  private readonly listeners = new Set<() => void>();
  private readonly mounted = new Set<HTMLElement>();
  private readonly slotOf = new Map<number, number>();
  private readonly freeSlots: number[] = [];
  private readonly refs = new Map<number, (row: HTMLElement | null) => (() => void) | undefined>();
  private observer: ResizeObserver | undefined;
  private scroller: HTMLElement | null = null;
  private rows: HTMLElement | null = null;
  // The offset and viewport height last seen: read in scroll and size reports, and after own writes. After
  // an own write the offset is the one meant, to the fraction of a pixel: WebKit keeps whole pixels, and a
  // paused view moved by rows of fractional heights, anchored anew from the rounded offset at every
  // publication, would slide by the lost fractions.
  private offset = 0;
  private viewport = 0;
  drawn: DrawnRows = { from: 0, to: 0, slots: [] };
  // The first row of the drawing on the page, which the space above the drawn rows ends at.
  private placed = 0;

  constructor(private readonly isPaused: () => boolean) {}

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getDrawn = () => this.drawn;

  // Called once the column is on the page, after its first drawing was painted. The size observer is made
  // here and takes over the rows drawn before: one made in the commit of a drawing (a publication's, in an
  // animation frame) got no reports from WebKit until some other observer was made.
  attach(scroller: HTMLElement, rows: HTMLElement): () => void {
    this.scroller = scroller;
    this.rows = rows;
    this.sizes().observe(scroller);
    for (const row of this.mounted) this.sizes().observe(row);
    const onScroll = () => {
      // The report of an own write reads as that offset rounded; any other is a move of the view.
      if (Math.abs(scroller.scrollTop - this.offset) >= 1) this.offset = scroller.scrollTop;
      this.redrawIfMoved();
    };
    scroller.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      scroller.removeEventListener("scroll", onScroll);
      this.observer?.disconnect();
      this.observer = undefined;
      this.scroller = this.rows = null;
    };
  }

  // The ref of a drawn row's element, one per row, so that an element taken over by another row is let go
  // by the one and mounted by the other.
  rowRef = (seq: number) => {
    let ref = this.refs.get(seq);
    if (!ref) {
      ref = (row: HTMLElement | null) => (row ? this.mount(row) : undefined);
      this.refs.set(seq, ref);
    }
    return ref;
  };

  // A drawn row's element, measured while it is drawn (once the column is attached). Observed anew when
  // another row's element is taken over, so that its size is reported even when it is the same.
  private mount(row: HTMLElement): () => void {
    this.mounted.add(row);
    if (this.scroller) this.sizes().observe(row);
    return () => {
      this.observer?.unobserve(row);
      this.mounted.delete(row);
    };
  }

  // After a drawing that begins at another row: the space above its rows as the layout has it.
  drew(from: number) {
    this.placed = from;
    this.position();
  }

  // After a drawing of a newly published view: its rows placed, a paused view kept on the row at its top,
  // or at the first row when that one left the log. Rows leaving the front change the estimate of the rows
  // never measured, so the view moves with its row, not by the height that left.
  // A followed view goes to the bottom in the size reports of the rows the drawing added.
  show(view: PublishedView) {
    const anchor = this.isPaused() ? this.anchor() : undefined;
    const dropped = this.layout.show(view.firstSeq, view.length);
    this.position();
    if (this.scroller && dropped > 0 && anchor) {
      this.keepView(anchor.seq >= view.firstSeq ? anchor : { seq: view.firstSeq, into: 0 });
    }
    this.redrawIfMoved();
  }

  // The browser's size reports: the rows' sizes and the viewport's. A drawing that adds rows brings their
  // reports, in which a followed view goes to the bottom. The list's box is not observed: its height is
  // set here, and a report of it would come a layout later than the rows' (the browser counts it an
  // undelivered notification of the same frame).
  private sizes(): ResizeObserver {
    this.observer ??= new ResizeObserver((entries) => {
      const anchor = this.isPaused() ? this.anchor() : undefined;
      let moved = false;
      for (const entry of entries) {
        const size = entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height;
        if (entry.target === this.scroller) this.viewport = size;
        else moved = this.layout.measure(Number((entry.target as HTMLElement).dataset.seq), size) || moved;
      }
      if (moved) this.position();
      this.keepView(anchor);
      this.redrawIfMoved();
    });
    return this.observer;
  }

  // The space above the drawn rows and the list's height as the layout has them: writes only, so that it
  // forces no layout.
  private position() {
    if (!this.rows) return;
    this.rows.style.paddingTop = `${this.layout.start(this.placed)}px`;
    this.rows.style.height = `${this.layout.total()}px`;
  }

  // The row at the top of the view, and how far into it the top is.
  private anchor() {
    const seq = this.layout.rowAt(this.offset);
    return seq === undefined ? undefined : { seq, into: this.offset - this.layout.start(seq) };
  }

  // A followed view at the bottom, a paused one with its anchor where it was. Writing the offset lays the
  // list out, so it is done where the browser has just laid the page out: in its size reports.
  private keepView(anchor?: { seq: number; into: number }) {
    if (!this.scroller) return;
    if (!this.isPaused()) {
      toBottom(this.scroller);
      this.offset = this.scroller.scrollTop;
    } else if (anchor) this.scrollTo(this.layout.start(anchor.seq) + anchor.into);
  }

  // The scroll report of an own write comes later; what is drawn meanwhile must know the offset now.
  private scrollTo(offset: number) {
    this.scroller!.scrollTop = offset;
    const bounded = this.scroller!.scrollTop;
    this.offset = Math.abs(bounded - offset) < 1 ? offset : bounded;
  }

  private redrawIfMoved() {
    const offset = this.isPaused() ? this.offset : Math.max(0, this.layout.total() - this.viewport);
    const next = this.layout.range(offset, this.viewport, OVERSCAN);
    if (next.from === this.drawn.from && next.to === this.drawn.to) return;
    this.drawn = { ...next, slots: this.assignSlots(next.from, next.to) };
    for (const listener of this.listeners) listener();
  }

  // The rows that left give up their elements' keys; the rows that came take them, or new ones.
  private assignSlots(from: number, to: number): number[] {
    for (const [seq, slot] of this.slotOf) {
      if (seq >= from && seq < to) continue;
      this.freeSlots.push(slot);
      this.slotOf.delete(seq);
    }
    const slots: number[] = [];
    for (let seq = from; seq < to; seq++) {
      let slot = this.slotOf.get(seq);
      if (slot === undefined) {
        slot = this.freeSlots.pop() ?? this.slotOf.size + this.freeSlots.length;
        this.slotOf.set(seq, slot);
      }
      slots.push(slot);
    }
    for (const seq of this.refs.keys()) if (!this.slotOf.has(seq)) this.refs.delete(seq);
    return slots;
  }
}
