import { describe, expect, it } from "vitest";
import { collectionLines, heapFigures, heapGrowth } from "./heap_log";

// Lines as the engine writes them (trimmed): the page's heap 0xa and a small one 0xb, each collection ending
// with its finalization, one spread over lines.
const LOG = [
  "[GC<0xa>: starting 0.038000ms]",
  "[GC<0xa>: START M 40960kb => EdenCollection, ca=6931.47kb h=42220.52kb a=0kb v=0kb o=0 b=0 tp=0.3ms 0+0 v=580kb",
  "[GC<0xb>: START C 384kb => EdenCollection, ca=1024.19kb => 200kb, p=1.0ms (max 1.0), cycle 2.0ms END]",
  "GC END!",
  "[GC<0xb>: finalize 0.010000ms]",
  "[GC<0xa>: M a=0kb hf=0.000 v=2770kb o=6 b=0 i#3:P<OWsJw> => 20480kb, p=7.9ms (max 7.9), cycle 13.2ms END]",
  "GC END!",
  "[GC<0xa>: finalize 0.436000ms]",
  "[GC<0xa>: START C 61440kb => FullCollection, ca=32769.25kb h=16384.62kb o=0 b=4401 tp=0.98ms 64+0",
  "[GC<0xa>: M a=3kb v=3504kb => 18432kb, p=13.3ms (max 15.2), cycle 35.0ms END]",
  "GC END!",
  "[GC<0xa>: finalize 0.300000ms]",
  "[GC<0xa>: START M 28672kb => FullCollection, ca=32769.25kb => 19456kb, p=4.0ms (max 15.2), cycle 9.0ms END]",
  "GC END!",
  "[GC<0xa>: finalize 0.300000ms]",
  "",
].join("\n");

const offsetAfter = (log: string, text: string) => log.indexOf("\n", log.indexOf(text));

describe("the engine's log of collections", () => {
  it("reads the page's heap: its size after each full collection since the rings filled, and what it allocated", () => {
    const full = LOG.indexOf("[GC<0xa>: START C 61440kb");
    const figures = heapFigures(LOG, 0, full, 100);
    expect(figures.afterFull).toEqual([
      { afterMiB: 18, atS: undefined },
      { afterMiB: 19, atS: undefined },
    ]);
    // The page's three cycles, 6931.47 + 32769.25 + 32769.25 KiB, over 100 messages; not the small heap's.
    expect(figures.allocatedPerMessageKiB).toBeCloseTo(724.7);
  });

  it("lists each collection of the page's heap, dated by the first moment the log had its end", () => {
    const start = LOG.indexOf("[GC<0xa>: START M 40960kb");
    const marks = [
      { offset: offsetAfter(LOG, "cycle 13.2ms"), atS: 1 },
      { offset: offsetAfter(LOG, "cycle 35.0ms"), atS: 2 },
    ];
    const { collections } = heapFigures(LOG, start, undefined, 100, marks);
    expect(collections.map(({ endOffset: _, ...rest }) => rest)).toEqual([
      {
        full: false,
        conductor: "M",
        beforeKiB: 40960,
        afterKiB: 20480,
        allocatedKiB: 6931.47,
        pauseMs: 7.9,
        cycleMs: 13.2,
        atS: 1,
      },
      {
        full: true,
        conductor: "C",
        beforeKiB: 61440,
        afterKiB: 18432,
        allocatedKiB: 32769.25,
        pauseMs: 13.3,
        cycleMs: 35,
        atS: 2,
      },
      {
        full: true,
        conductor: "M",
        beforeKiB: 28672,
        afterKiB: 19456,
        allocatedKiB: 32769.25,
        pauseMs: 4,
        cycleMs: 9,
        atS: undefined,
      },
    ]);
    expect(collectionLines(collections).slice(1)).toEqual([
      "     1  eden  M         40960       20480       13.2        7.9",
      "     2  full  C         61440       18432       35.0       13.3",
      "     ?  full  M         28672       19456        9.0        4.0",
    ]);
  });

  // The heaps' threads write their lines in pieces, which interleave as in these logs of a soak.
  const tangled: { when: string; log: string[]; read: [string, number, number][] }[] = [
    {
      when: "a full collection's end lost its heading and the next start came amid another heap's line",
      log: [
        "[GC<0xa>: START M 190000kb => FullCollection, ca=32782.62kb h=16391.31kb o=0 b=4401 tp=0.3ms 64+0",
        "[GC<0xa>: M a=656kb v=7524kb o=859 b=1498 i#2:N<WsOJw> tp=0.66ms 39+1498 v=7937",
        "GC END!",
        "[GC<0xb>: finalize 0.017000ms]",
        "=> 21600kb, p=28.1ms (max 49.6), cycle 48.7ms END]",
        "GC END!",
        "[GC<0xa>: finalize 0.300000ms]",
        "[GC<0xb>: START C 360kb => EdenCollection, ca=402.83kb i#2:N<WsOJw[GC<0xa>: START M 120000kb => EdenCollection, ca=62428.01kb",
        "[GC<0xa>: M a=435kb v=5565kb o=768 b=1076 => 41574kb, p=10.6ms (max 49.6), cycle 39.0ms END]",
        "GC END!",
        "[GC<0xa>: finalize 0.300000ms]",
      ],
      read: [["eden", 120000, 41574]],
    },
    {
      when: "another heap's end came amid the page's line",
      log: [
        "[GC<0xa>: START M 190000kb => FullCollection, ca=32782.62kb h=16391.31kb o=0 b=4401 tp=0.3ms 64+0",
        "[GC<0xa>: M a=3kb v=3504kb o=6[GC<0xb>: M o=0 b=0 => 240kb, p=11.7ms (max 12.3), cycle 11.6ms END]",
        "GC END!",
        "[GC<0xb>: finalize 0.010000ms]",
        "[GC<0xa>: M a=3kb v=3504kb => 21600kb, p=13.3ms (max 15.2), cycle 35.0ms END]",
        "GC END!",
        "[GC<0xa>: finalize 0.300000ms]",
      ],
      read: [["full", 190000, 21600]],
    },
  ];
  it.each(tangled)("reads only the page's whole collections when $when", ({ log, read }) => {
    const { collections } = heapFigures(log.join("\n"), 0, undefined, 100);
    expect(collections.map((c) => [c.full ? "full" : "eden", c.beforeKiB, c.afterKiB])).toEqual(read);
  });

  it("has no figures where the engine did not collect", () => {
    expect(heapFigures(LOG, LOG.length, undefined, 100)).toEqual({
      afterFull: [],
      allocatedPerMessageKiB: undefined,
      collections: [],
    });
  });
});

describe("the heap's growth over a flood", () => {
  // Readings every 45 s from 65 s to 1190 s into a flood whose rings filled at 20 s and which ended at 1200 s.
  const soak = (afterMiB: (atS: number) => number) =>
    Array.from({ length: 26 }, (_, i) => 65 + 45 * i).map((atS) => ({ atS, afterMiB: afterMiB(atS) }));
  const cases: {
    when: string;
    readings: { atS: number | undefined; afterMiB: number }[];
    to?: number;
    growth: number | undefined;
  }[] = [
    {
      when: "a flat heap swings, its last reading high",
      readings: soak((atS) => (atS === 1190 ? 40.6 : atS % 90 === 65 ? 21 : 22.5)),
      growth: 0,
    },
    // The least of 20 s to 320 s is at 65 s, that of 900 s to 1200 s at 920 s.
    { when: "the heap grows", readings: soak((atS) => 20 + atS / 200), growth: (24.6 / 20.325 - 1) * 100 },
    {
      when: "a short run has halves for stretches, a reading with no date late",
      readings: [
        { atS: 25, afterMiB: 20 },
        { atS: 35, afterMiB: 23 },
        { atS: undefined, afterMiB: 22 },
      ],
      to: 40,
      growth: 10,
    },
    { when: "no full collection came early", readings: [{ atS: 900, afterMiB: 21 }], growth: undefined },
  ];
  it.each(cases)("compares the least reading early with the least late when $when", ({ readings, to, growth }) => {
    const read = heapGrowth(readings, 20, to ?? 1200)?.percent;
    if (growth === undefined) expect(read).toBeUndefined();
    else expect(read).toBeCloseTo(growth);
  });
});
