// The relay benchmark's table: one row per figure, one column per rate, and for the figures with a target
// the target at the rate it applies to and whether that run met it. A figure that could not be measured
// says why instead of showing a number. The program's loaded frames are judged against its floor's.
import type { BurstResult } from "./burst_run";
import { figureTable, type Row as FigureRow, type Table } from "./figure_table";
import type { FloorResult } from "./floor";
import { heapGrowth } from "./heap_log";
import { PROCESS_KINDS, type ProcessKind, type ProgramUse, totalPss } from "./program_processes";
import type { RateResult } from "./rate_run";

export const TARGET_RATE = 500;

export function percentile(values: number[], p: number): number | undefined {
  if (values.length === 0) return undefined;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
}

type Row = FigureRow<RateResult>;

const p50 = (values: number[] | undefined) => values && percentile(values, 50);
const p95 = (values: number[] | undefined) => values && percentile(values, 95);
const share = (part: number, whole: number) => (whole > 0 ? (part / whole) * 100 : undefined);
const storedShare = (run: RateResult) => run.afterSettle && share(run.afterSettle.taken, run.sent);
const growth = (run: RateResult) =>
  run.fullAfterMs === undefined ? undefined : heapGrowth(run.heap.afterFull, run.fullAfterMs / 1000, run.floodSeconds);
const mean = (values: number[]) => values.reduce((sum, value) => sum + value, 0) / values.length;
const pssSwing = ({ webPssInFlood: pss }: RateResult) => (pss.length === 0 ? undefined : Math.max(...pss) / mean(pss));

const floor = (run: RateResult) => (typeof run.floor === "string" ? undefined : run.floor);
const ratio = (ours: number | undefined, theirs: number | undefined) =>
  ours === undefined || theirs === undefined || theirs === 0 ? undefined : ours / theirs;

const KIND_NAMES: Record<ProcessKind, string> = { program: "program", web: "web content", network: "network" };

function useRows(): Row[] {
  const moments: { name: string; pick: (run: RateResult) => ProgramUse | undefined; missing?: string }[] = [
    { name: "at start", pick: (run) => run.use.start },
    { name: "rings full", pick: (run) => run.use.full, missing: "never full" },
    { name: "at end", pick: (run) => run.use.end },
  ];
  const rows: Row[] = [];
  for (const { name, pick, missing } of moments) {
    for (const kind of PROCESS_KINDS) {
      rows.push({ label: `PSS ${KIND_NAMES[kind]}, ${name} (MiB)`, value: (run) => pick(run)?.[kind].pssMiB, missing });
    }
    rows.push({
      label: `PSS all, ${name} (MiB)`,
      value: (run) => {
        const use = pick(run);
        return use && totalPss(use);
      },
      missing,
    });
  }
  for (const { name, pick, missing } of moments) {
    for (const kind of PROCESS_KINDS) {
      rows.push({
        label: `CPU time ${KIND_NAMES[kind]}, ${name} (s)`,
        value: (run) => pick(run)?.[kind].cpuSeconds,
        digits: 2,
        missing,
      });
    }
  }
  for (const kind of PROCESS_KINDS) {
    rows.push({
      label: `CPU ${KIND_NAMES[kind]} in the flood (% of a core)`,
      value: (run) => share(run.use.end[kind].cpuSeconds - run.use.start[kind].cpuSeconds, run.floodSeconds),
    });
  }
  rows.push({
    label: "CPU web content main thread in the flood (% of a core)",
    value: (run) =>
      share(run.use.end.web.mainThreadCpuSeconds - run.use.start.web.mainThreadCpuSeconds, run.floodSeconds),
  });
  return rows;
}

function floorFrameRows(): Row[] {
  const phases = [
    { name: "full columns idle", frames: (result: FloorResult) => result.idleFrames },
    { name: "rows added", frames: (result: FloorResult) => result.loadedFrames },
  ];
  const stats = [
    { name: "median", stat: p50 },
    { name: "p95", stat: p95 },
  ];
  return phases.flatMap(({ name, frames }) =>
    stats.map(({ name: statName, stat }) => ({
      label: `floor, ${name}: frames ${statName} (ms)`,
      value: (run: RateResult) => {
        const result = floor(run);
        return result && stat(frames(result));
      },
      digits: 2,
      missing: "no floor",
    })),
  );
}

const ROWS: Row[] = [
  { label: "bridge: one call, median (ms)", value: (run) => run.bridge.nullMedianMs, digits: 3 },
  { label: "bridge: calls/s, one at a time", value: (run) => run.bridge.nullPerSecond, digits: 0 },
  { label: "bridge: calls/s, 32 in flight", value: (run) => run.bridge.concurrentPerSecond, digits: 0 },
  { label: "bridge: HTTP request (1 call), median (ms)", value: (run) => run.bridge.httpMedianMs, digits: 2 },
  {
    label: "bridge: messages/s in the flood",
    value: (run) => run.atFloodEnd?.posts && run.atFloodEnd.posts / run.floodSeconds,
    digits: 0,
  },
  { label: "frames idle: median (ms)", value: (run) => p50(run.idleFrames), digits: 2 },
  { label: "frames idle: p95 (ms)", value: (run) => p95(run.idleFrames), digits: 2 },
  {
    label: "frames idle, full columns, all processed: median (ms)",
    value: (run) => p50(run.fullIdleFrames),
    digits: 2,
  },
  { label: "frames idle, full columns, all processed: p95 (ms)", value: (run) => p95(run.fullIdleFrames), digits: 2 },
  { label: "frames loaded: median (ms)", value: (run) => p50(run.loadedFrames), digits: 2 },
  { label: "frames loaded: p95 (ms)", value: (run) => p95(run.loadedFrames), digits: 2 },
  ...floorFrameRows(),
  { label: "floor, rows added", value: (run) => floor(run)?.rowsAdded, digits: 0, missing: "no floor" },
  { label: "floor, pictures served", value: (run) => floor(run)?.pictures, digits: 0, missing: "no floor" },
  {
    label: "frames loaded: median, ratio to the floor",
    value: (run) => ratio(p50(run.loadedFrames), p50(floor(run)?.loadedFrames)),
    digits: 2,
    missing: "no floor",
  },
  {
    label: "frames loaded: p95, ratio to the floor",
    value: (run) => ratio(p95(run.loadedFrames), p95(floor(run)?.loadedFrames)),
    digits: 2,
    missing: "no floor",
    target: { text: "<= 1.5", bound: 1.5, at: "most" },
  },
  { label: "flood length (s)", value: (run) => run.floodSeconds, digits: 1 },
  { label: "messages sent", value: (run) => run.sent, digits: 0 },
  { label: "messages sent per second", value: (run) => run.sent / run.floodSeconds, digits: 0 },
  { label: "at flood end: arrived at the page", value: (run) => run.atFloodEnd?.arrived, digits: 0 },
  {
    label: "at flood end: in processing",
    value: (run) => run.atFloodEnd && run.atFloodEnd.arrived - run.atFloodEnd.taken,
    digits: 0,
  },
  { label: "at flood end: stored", value: (run) => run.atFloodEnd?.taken, digits: 0 },
  { label: "3 s after: arrived at the page", value: (run) => run.afterSettle?.arrived, digits: 0 },
  {
    label: "3 s after: in processing",
    value: (run) => run.afterSettle && run.afterSettle.arrived - run.afterSettle.taken,
    digits: 0,
  },
  { label: "3 s after: stored", value: (run) => run.afterSettle?.taken, digits: 0 },
  {
    label: "3 s after: stored, share of sent (%)",
    value: storedShare,
    digits: 2,
    target: { text: ">= 99", bound: 99, at: "least" },
  },
  {
    label: "then all processed after (s)",
    value: (run) => run.drainSeconds,
    missing: `not within the wait`,
  },
  { label: "rows seen in the DOM", value: (run) => run.latencies.length, digits: 0 },
  { label: "latency send to row: median (ms)", value: (run) => p50(run.latencies), digits: 1, missing: "no row" },
  {
    label: "latency send to row: p95 (ms)",
    value: (run) => p95(run.latencies),
    digits: 1,
    missing: "no row",
    target: { text: "<= 250", bound: 250, at: "most" },
  },
  {
    label: "rings full after (s)",
    value: (run) => (run.fullAfterMs === undefined ? undefined : run.fullAfterMs / 1000),
    missing: "never",
  },
  ...useRows(),
  {
    label: "JS heap after full GC, growth over the flood (%)",
    value: (run) => growth(run)?.percent,
    missing: "no full GC early or late",
    target: { text: "<= 10", bound: 10, at: "most" },
  },
  {
    label: "JS heap after full GC, least early in the flood (MiB)",
    value: (run) => growth(run)?.earlyMiB,
    missing: "no full GC early",
  },
  {
    label: "JS heap after full GC, least late in the flood (MiB)",
    value: (run) => growth(run)?.lateMiB,
    missing: "no full GC late",
  },
  { label: "JS full GCs in the flood", value: (run) => run.heap.afterFull.length, digits: 0 },
  {
    label: "JS allocated per message in the flood (KiB)",
    value: (run) => run.heap.allocatedPerMessageKiB,
    missing: "no GC log",
  },
  {
    label: "PSS web content, max over mean in the flood",
    value: pssSwing,
    digits: 2,
    target: { text: "<= 1.5", bound: 1.5, at: "most" },
  },
  {
    label: "CPU of the fakes' process in the flood (% of a core)",
    value: (run) => share(run.fakesCpuSeconds, run.floodSeconds),
  },
  { label: "Moravel API requests in the flood", value: (run) => run.api.requests, digits: 0 },
  { label: "Moravel API connections opened for them", value: (run) => run.api.connections, digits: 0 },
  { label: "avatar images served", value: (run) => run.images.avatars, digits: 0 },
  { label: "badge images served", value: (run) => run.images.badges, digits: 0 },
  { label: "emote images served", value: (run) => run.images.emotes, digits: 0 },
];

// The targets are judged on the run at `targetRate`.
export function relayTable(runs: RateResult[], targetRate = TARGET_RATE): Table {
  const table = figureTable(ROWS, {
    runs,
    name: (run) => `${run.settings.rate}/s`,
    lost: (run) => run.failure !== undefined,
    judged: runs.find((run) => run.settings.rate === targetRate),
    targetHeading: `target at ${targetRate}/s`,
  });
  const first = runs[0]!.settings;
  const flood = first.soak
    ? `a soak: a flood of ${first.soak.floodMs / 60_000} min`
    : `a flood until the rings (${first.capacity} a channel) are full and ${first.afterFullMs / 1000} s more ` +
      `(at most ${first.maxFloodMs / 1000} s)`;
  const title =
    `relay: one tab of ${first.channels} Kick channels, ${first.senders} senders; idle ${first.idleMs / 1000} s, ` +
    `${flood}, stored counted ${first.settleMs / 1000} s after its end, idle again; the JS heap and PSS swing ` +
    `from the rings' filling on, the heap's growth from the least after a full GC in the first 5 min (or half) ` +
    `to the least in the last; ` +
    `floor: MiniBrowser on the full page's static copy, idle ${first.idleMs / 1000} s, then ` +
    `${first.floorMs / 1000} s of rows added at the same rate`;
  const failures = runs.flatMap((run) => [
    ...(run.failure ? [`${run.settings.rate}/s: the page stopped answering, ${run.failure}`] : []),
    ...(typeof run.floor === "string" ? [`${run.settings.rate}/s: no floor, ${run.floor}`] : []),
  ]);
  return { lines: [title, ...table.lines, ...failures], passed: table.passed };
}

const BURST_ROWS = (count: number): FigureRow<BurstResult>[] => [
  {
    label: `burst: ${count.toLocaleString("en")} messages stored after (s)`,
    value: (burst) => burst.storedAfterS,
    missing: "not within the wait",
    target: { text: "<= 30", bound: 30, at: "most" },
  },
  { label: "burst: stored when the wait ended", value: (burst) => burst.stored, digits: 0 },
  ...PROCESS_KINDS.flatMap((kind) => [
    { label: `burst: PSS ${KIND_NAMES[kind]} before (MiB)`, value: (burst: BurstResult) => burst.before[kind].pssMiB },
    { label: `burst: PSS ${KIND_NAMES[kind]} after (MiB)`, value: (burst: BurstResult) => burst.after[kind].pssMiB },
  ]),
  {
    label: "burst: CPU time program, from the burst to the end (s)",
    value: (burst) => burst.after.program.cpuSeconds - burst.before.program.cpuSeconds,
  },
  {
    label: "burst: PSS program after over before",
    value: (burst) => burst.after.program.pssMiB / burst.before.program.pssMiB,
    digits: 2,
    target: { text: "<= 1.2", bound: 1.2, at: "most" },
  },
];

export function burstTable(burst: BurstResult): Table {
  const { count, rate, warmMs, settleMs, channels } = burst.settings;
  const table = figureTable(BURST_ROWS(count), {
    runs: [burst],
    name: () => "burst",
    lost: (run) => run.failure !== undefined,
    judged: burst,
    targetHeading: "target",
  });
  const title =
    `relay burst: one tab of ${channels} Kick columns at ${rate}/s for ${warmMs / 1000} s, then ` +
    `${count.toLocaleString("en")} messages at once; memory "after" ${settleMs / 1000} s after they were stored`;
  const failures = burst.failure ? [`burst: the page stopped answering, ${burst.failure}`] : [];
  return { lines: [title, ...table.lines, ...failures], passed: table.passed };
}
