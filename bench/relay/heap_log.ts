// The page's JavaScript heap from the engine's log of its collections: JSC_logGC=1 in the web process's
// environment makes the engine write, for each collection of each heap, a line "[GC<heap>: START <conductor>
// <size>kb => FullCollection|EdenCollection, ca=<allocated>kb ..." and, on it or a later line of the same heap,
// "... => <size after>kb, p=<pause>ms (max ...), cycle <length>ms END]". The conductor is M when the
// page's thread ran the collection, C when the collector's thread did. The page's heap is the largest of
// the process's heaps. The starting size is the heap's capacity, free cells included; what the page
// allocated in the cycle that the collection ends is "ca" (on the page's heap it is the same budget, some
// 64 MiB, at every collection the page's thread starts).

export const HEAP_LOG_ENVIRONMENT = { JSC_logGC: "1" };

export interface Collection {
  full: boolean;
  conductor: string;
  beforeKiB: number;
  afterKiB: number;
  allocatedKiB: number;
  // The page's thread was stopped this long in it; the whole collection took `cycleMs`.
  pauseMs: number;
  cycleMs: number;
  // Where the piece of the log with its end ends.
  endOffset: number;
}

// A moment of the flood: the log was `offset` long `atS` seconds into it.
export interface LogMark {
  offset: number;
  atS: number;
}

export type TimedCollection = Collection & {
  // Seconds into the flood by which it had ended, if the log's moments were marked.
  atS: number | undefined;
};

// The heap's size after a full collection (MiB), and when it ended (as a collection's `atS`).
export interface FullReading {
  afterMiB: number;
  atS: number | undefined;
}

export interface HeapFigures {
  // Each full collection between the rings' filling and the flood's end.
  afterFull: FullReading[];
  // What the page allocated in the cycles that the flood's collections ended, per message sent (KiB), if the
  // engine collected in it.
  allocatedPerMessageKiB: number | undefined;
  // Every collection of the page's heap in the flood.
  collections: TimedCollection[];
}

// Each heap belongs to a thread of its own, and the engine writes a line in pieces, so the heaps' lines
// interleave: a heap's piece may start amid another's line, or lose its heading to a line without one. A
// piece is read as its heading's; text with no heading is nobody's. A collection counts only when its
// heap's pieces give its start, one end and its finalization in that order: where a piece went astray, the
// start of one collection would otherwise take the end of another (an eden's size as a full collection's).
const HEADING = /\[GC<(0x[0-9a-f]+)>: /g;
const START = /^START (\S+) (\d+)kb => (Full|Eden)Collection, ca=([\d.]+)kb/;
const END = /=> (\d+)kb, p=([\d.]+)ms \(max [\d.]+\), cycle ([\d.]+)ms END/;
const FINALIZE = /^finalize /;

type Begun = Pick<Collection, "full" | "conductor" | "beforeKiB" | "allocatedKiB">;
type Open = Begun & { end?: Omit<Collection, keyof Begun>; astray?: boolean };

// The finished collections of each heap, in order; offsets count from `base`.
function collections(log: string, base: number): Map<string, Collection[]> {
  const heaps = new Map<string, Collection[]>();
  const open = new Map<string, Open>();
  const piece = (heap: string, text: string, endOffset: number) => {
    const start = START.exec(text);
    if (start) {
      const [, conductor, before, kind, allocated] = start;
      open.set(heap, {
        conductor: conductor!,
        beforeKiB: Number(before),
        full: kind === "Full",
        allocatedKiB: Number(allocated),
      });
    }
    const begun = open.get(heap);
    if (!begun) return;
    const end = END.exec(text);
    if (end) {
      if (begun.end) begun.astray = true;
      begun.end = { afterKiB: Number(end[1]), pauseMs: Number(end[2]), cycleMs: Number(end[3]), endOffset };
    }
    if (!FINALIZE.test(text)) return;
    open.delete(heap);
    const { end: ended, astray, ...rest } = begun;
    if (!ended || astray) return;
    let list = heaps.get(heap);
    if (!list) heaps.set(heap, (list = []));
    list.push({ ...rest, ...ended });
  };
  let offset = base;
  for (const line of log.split("\n")) {
    const headings = [...line.matchAll(HEADING)];
    headings.forEach((heading, i) => {
      const from = heading.index + heading[0].length;
      const to = headings[i + 1]?.index ?? line.length;
      piece(heading[1]!, line.slice(from, to), offset + to);
    });
    offset += line.length + 1;
  }
  return heaps;
}

function pageHeap(log: string, base: number): Collection[] {
  let largest: Collection[] = [];
  const peak = (list: Collection[]) => Math.max(0, ...list.map((c) => c.beforeKiB));
  for (const list of collections(log, base).values()) if (peak(list) > peak(largest)) largest = list;
  return largest;
}

// `log` is the whole log; the flood's part of it begins at offset `start`, the part since the rings were
// full at `full` (undefined: they never filled). `marks`, in order, date the collections.
export function heapFigures(
  log: string,
  start: number,
  full: number | undefined,
  messages: number,
  marks: LogMark[] = [],
): HeapFigures {
  const inFlood = pageHeap(log.slice(start), start);
  const allocatedKiB = inFlood.reduce((sum, c) => sum + c.allocatedKiB, 0);
  const dateOf = (c: Collection) => marks.find((mark) => mark.offset >= c.endOffset)?.atS;
  const sinceFull = full === undefined ? [] : pageHeap(log.slice(full), full);
  return {
    afterFull: sinceFull.filter((c) => c.full).map((c) => ({ afterMiB: c.afterKiB / 1024, atS: dateOf(c) })),
    allocatedPerMessageKiB: inFlood.length > 0 && messages > 0 ? allocatedKiB / messages : undefined,
    collections: inFlood.map((c) => ({ ...c, atS: dateOf(c) })),
  };
}

// How long a stretch at each end of the flood the heap's growth is judged on, at the most.
const STRETCH_S = 300;

export interface HeapGrowth {
  earlyMiB: number;
  lateMiB: number;
  percent: number;
}

// What a full collection finds live includes what died while it marked, so each reading is an upper bound
// of the live heap, and in a soak with no growth they swing by a tenth (20.7 to 22.7 MiB) whatever the
// cycle's length: the last over the first could read a tenth's growth where there is none. The least reading
// of a stretch is its tightest bound, and a heap that grows raises it: the least of the stretch after
// `fromS` (the rings' filling) is compared with the least of the stretch before `toS` (the flood's end),
// each STRETCH_S long or half the span if that is less. A reading with no date ended after the last mark.
export function heapGrowth(afterFull: FullReading[], fromS: number, toS: number): HeapGrowth | undefined {
  const stretch = Math.min(STRETCH_S, (toS - fromS) / 2);
  const least = (readings: FullReading[]) =>
    readings.length === 0 ? undefined : Math.min(...readings.map((reading) => reading.afterMiB));
  const earlyMiB = least(afterFull.filter(({ atS }) => atS !== undefined && atS < fromS + stretch));
  const lateMiB = least(afterFull.filter(({ atS }) => atS === undefined || atS >= toS - stretch));
  if (earlyMiB === undefined || lateMiB === undefined) return undefined;
  return { earlyMiB, lateMiB, percent: (lateMiB / earlyMiB - 1) * 100 };
}

// One line a collection, for a reading of the heap's course beside the bench's table.
export function collectionLines(list: TimedCollection[]): string[] {
  const cell = (value: number | undefined, digits: number, width: number) =>
    (value === undefined ? "?" : value.toFixed(digits)).padStart(width);
  return [
    "     s  kind  by   before KiB   after KiB   cycle ms   pause ms",
    ...list.map(
      (c) =>
        `${cell(c.atS, 0, 6)}  ${c.full ? "full" : "eden"}  ${c.conductor.padEnd(2)} ${cell(c.beforeKiB, 0, 12)} ` +
        `${cell(c.afterKiB, 0, 11)} ${cell(c.cycleMs, 1, 10)} ${cell(c.pauseMs, 1, 10)}`,
    ),
  ];
}
