// The page's JavaScript heap from the engine's log of its collections: JSC_logGC=1 in the web process's
// environment makes the engine write, for each collection of each heap, a line "[GC<heap>: START <conductor>
// <size>kb => FullCollection|EdenCollection, ..." and, on it or a later line of the same heap,
// "... => <size after>kb, p=...". The page's heap is the largest of the process's heaps.

export const HEAP_LOG_ENVIRONMENT = { JSC_logGC: "1" };

interface Collection {
  full: boolean;
  beforeKiB: number;
  afterKiB: number;
}

export interface HeapFigures {
  // The heap's size after each full collection between the rings' filling and the flood's end (MiB).
  afterFullMiB: number[];
  // What the page allocated over the flood, per message sent (KiB), if the engine collected in it.
  allocatedPerMessageKiB: number | undefined;
}

const HEAP = /^\[GC<(0x[0-9a-f]+)>:/;
const START = /START \S+ (\d+)kb => (Full|Eden)Collection/;
const END = /=> (\d+)kb, p=/;

// The finished collections of each heap, in order.
function collections(log: string): Map<string, Collection[]> {
  const heaps = new Map<string, Collection[]>();
  const open = new Map<string, Omit<Collection, "afterKiB">>();
  for (const line of log.split("\n")) {
    const heap = HEAP.exec(line)?.[1];
    if (!heap) continue;
    const start = START.exec(line);
    if (start) open.set(heap, { full: start[2] === "Full", beforeKiB: Number(start[1]) });
    const end = END.exec(line);
    const begun = open.get(heap);
    if (!end || !begun) continue;
    open.delete(heap);
    heaps.set(heap, [...(heaps.get(heap) ?? []), { ...begun, afterKiB: Number(end[1]) }]);
  }
  return heaps;
}

function pageHeap(log: string): Collection[] {
  let largest: Collection[] = [];
  const peak = (list: Collection[]) => Math.max(0, ...list.map((c) => c.beforeKiB));
  for (const list of collections(log).values()) if (peak(list) > peak(largest)) largest = list;
  return largest;
}

// `log` is the whole log; the flood's part of it begins at offset `start`, the part since the rings were
// full at `full` (undefined: they never filled).
export function heapFigures(log: string, start: number, full: number | undefined, messages: number): HeapFigures {
  const inFlood = pageHeap(log.slice(start));
  // Between one collection's end and the next one's start the heap grows by what was allocated.
  let allocatedKiB = 0;
  for (let i = 1; i < inFlood.length; i++)
    allocatedKiB += Math.max(0, inFlood[i]!.beforeKiB - inFlood[i - 1]!.afterKiB);
  const sinceFull = full === undefined ? [] : pageHeap(log.slice(full));
  return {
    afterFullMiB: sinceFull.filter((c) => c.full).map((c) => c.afterKiB / 1024),
    allocatedPerMessageKiB: inFlood.length > 1 && messages > 0 ? allocatedKiB / messages : undefined,
  };
}
