import { describe, expect, it } from "vitest";
import type { BurstResult } from "./burst_run";
import type { ProgramUse } from "./program_processes";
import type { RateResult } from "./rate_run";
import { burstTable, relayTable } from "./report";

const use = (pssMiB: number): ProgramUse => ({
  program: { pssMiB, cpuSeconds: 1, mainThreadCpuSeconds: 1, processes: 1 },
  web: { pssMiB, cpuSeconds: 1, mainThreadCpuSeconds: 1, processes: 1 },
  network: { pssMiB, cpuSeconds: 1, mainThreadCpuSeconds: 1, processes: 1 },
});

// A run at `rate` that meets every target; `change` spoils one figure.
function run(rate: number, change: (result: RateResult) => void = () => {}): RateResult {
  const result: RateResult = {
    settings: {
      rate,
      channels: 5,
      senders: 2000,
      idleMs: 1000,
      afterFullMs: 1000,
      maxFloodMs: 5000,
      settleMs: 3000,
      maxDrainMs: 1000,
      capacity: 1000,
      floorMs: 1000,
    },
    bridge: { nullMedianMs: 0.3, nullPerSecond: 3000, concurrentPerSecond: 15000, concurrency: 32, httpMedianMs: 2 },
    idleFrames: Array(100).fill(17),
    loadedFrames: Array(100).fill(19.5),
    fullIdleFrames: Array(100).fill(17),
    sent: 1000,
    floodSeconds: 2,
    atFloodEnd: { arrived: 1000, taken: 990, posts: 1000 },
    afterSettle: { arrived: 1000, taken: 990, posts: 1000 },
    drainSeconds: 0,
    latencies: Array(100).fill(250),
    fullAfterMs: 1000,
    use: { start: use(100), full: use(100), end: use(110) },
    webPssInFlood: [100, 120, 110],
    heap: {
      afterFull: [
        { afterMiB: 20, atS: 1.2 },
        { afterMiB: 21, atS: 1.4 },
        { afterMiB: 22, atS: 1.8 },
      ],
      allocatedPerMessageKiB: 12,
      collections: [],
    },
    mainThread: undefined,
    images: { avatars: 1, badges: 1, emotes: 1 },
    api: { requests: 2000, connections: 4 },
    fakesCpuSeconds: 1,
    failure: undefined,
    floor: { idleFrames: Array(100).fill(16), loadedFrames: Array(100).fill(13), rowsAdded: 500, pictures: 3 },
  };
  change(result);
  return result;
}

// The line of a figure, split into its cells.
function row(runs: RateResult[], label: string): string[] {
  const line = relayTable(runs).lines.find((text) => text.startsWith(label));
  if (!line) throw new Error(`no row ${label}`);
  return line.split(/\s{2,}/);
}

describe("the relay table", () => {
  it("passes a run that meets every target at its bound", () => {
    const table = relayTable([run(100), run(500)]);
    expect(table.passed).toBe(true);
    expect(table.lines.filter((line) => line.endsWith("PASS"))).toHaveLength(5);
  });

  const spoiled: { label: string; when: string; spoil: (r: RateResult) => void; shown: string }[] = [
    {
      label: "frames loaded: p95, ratio to the floor",
      when: "over 1.5 times the floor's",
      spoil: (r) => (r.loadedFrames = Array(100).fill(19.6)),
      shown: "1.51",
    },
    {
      label: "frames loaded: p95, ratio to the floor",
      when: "the floor was not measured",
      spoil: (r) => (r.floor = "the floor's frames: timed out"),
      shown: "no floor",
    },
    {
      label: "3 s after: stored, share of sent (%)",
      when: "under 99 %",
      spoil: (r) => (r.afterSettle!.taken = 989),
      shown: "98.90",
    },
    {
      label: "latency send to row: p95 (ms)",
      when: "over 250 ms",
      spoil: (r) => (r.latencies = Array(100).fill(251)),
      shown: "251.0",
    },
    {
      label: "latency send to row: p95 (ms)",
      when: "no row was seen",
      spoil: (r) => (r.latencies = []),
      shown: "no row",
    },
    {
      label: "JS heap after full GC, growth over the flood (%)",
      when: "over 10 %",
      spoil: (r) => (r.heap.afterFull[2]!.afterMiB = 22.1),
      shown: "10.5",
    },
    {
      label: "JS heap after full GC, growth over the flood (%)",
      when: "the engine collected fully only early in the flood",
      spoil: (r) => (r.heap.afterFull = r.heap.afterFull.slice(0, 2)),
      shown: "no full GC early or late",
    },
    {
      label: "PSS web content, max over mean in the flood",
      when: "its peak is over 1.5 times its mean",
      spoil: (r) => (r.webPssInFlood = [100, 100, 100, 250]),
      shown: "1.82",
    },
  ];
  it.each(spoiled)("misses $label when $when at 500/s", ({ label, spoil, shown }) => {
    const runs = [run(500, spoil), run(1000)];
    expect(row(runs, label).slice(1)).toEqual([shown, expect.any(String), expect.any(String), "MISS"]);
    expect(relayTable(runs).passed).toBe(false);
  });

  it("judges only the run at 500/s", () => {
    const runs = [run(500), run(1000, (r) => (r.latencies = Array(10).fill(5000)))];
    expect(row(runs, "latency send to row: p95 (ms)").at(-1)).toBe("PASS");
    expect(relayTable(runs).passed).toBe(true);
  });

  it("says a target was not run when no run was at 500/s", () => {
    const runs = [run(100)];
    expect(row(runs, "frames loaded: p95, ratio to the floor").at(-1)).toBe("not run");
    expect(relayTable(runs).passed).toBe(false);
  });

  it("shows a page that stopped answering mid-flood: its later figures lost, the reason below", () => {
    const lost = run(500, (r) => {
      r.failure = "40 s into the flood: invalid session id";
      r.atFloodEnd = r.afterSettle = r.fullIdleFrames = r.loadedFrames = undefined;
      r.floor = "no copy of the page";
    });
    const table = relayTable([lost]);
    expect(row([lost], "3 s after: stored, share of sent (%)").slice(1)).toEqual(["page lost", ">= 99", "MISS"]);
    expect(row([lost], "frames loaded: p95, ratio to the floor").slice(1)).toEqual(["page lost", "<= 1.5", "MISS"]);
    expect(table.lines.slice(-2)).toEqual([
      "500/s: the page stopped answering, 40 s into the flood: invalid session id",
      "500/s: no floor, no copy of the page",
    ]);
    expect(table.passed).toBe(false);
  });

  it("says why a figure is missing rather than printing a number", () => {
    const runs = [run(500, (r) => ((r.atFloodEnd!.posts = undefined), (r.drainSeconds = undefined)))];
    expect(row(runs, "bridge: messages/s in the flood")[1]).toBe("not measured");
    expect(row(runs, "then all processed after (s)")[1]).toBe("not within the wait");
  });
});

describe("the burst table", () => {
  const burst = (change: Partial<BurstResult> = {}): BurstResult => ({
    settings: {
      count: 15_000,
      channels: 5,
      senders: 2000,
      rate: 50,
      warmMs: 1000,
      maxMs: 60_000,
      settleMs: 1000,
      capacity: 1000,
    },
    storedAfterS: 30,
    stored: 15_000,
    before: use(50),
    after: use(60),
    failure: undefined,
    ...change,
  });
  const cells = (result: BurstResult, label: string) =>
    burstTable(result)
      .lines.find((line) => line.startsWith(label))!
      .split(/\s{2,}/)
      .slice(1);

  it("passes a burst stored in time whose memory came back, at the bounds", () => {
    expect(cells(burst(), "burst: 15,000 messages stored after (s)")).toEqual(["30.0", "<= 30", "PASS"]);
    expect(cells(burst(), "burst: PSS program after over before")).toEqual(["1.20", "<= 1.2", "PASS"]);
    expect(burstTable(burst()).passed).toBe(true);
  });

  it("misses a burst not stored within the wait, and one that kept its memory", () => {
    const late = burst({ storedAfterS: undefined, stored: 9000 });
    expect(cells(late, "burst: 15,000 messages stored after (s)")).toEqual(["not within the wait", "<= 30", "MISS"]);
    expect(cells(late, "burst: stored when the wait ended")[0]).toBe("9000");
    const kept = burst({ after: use(61) });
    expect(cells(kept, "burst: PSS program after over before")).toEqual(["1.22", "<= 1.2", "MISS"]);
    expect(burstTable(late).passed || burstTable(kept).passed).toBe(false);
  });
});
