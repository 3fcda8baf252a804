// The relay benchmark's table: one row per figure, one column per rate, and for the figures with a target
// the target at the rate it applies to and whether that run met it. A figure that could not be measured
// says why instead of showing a number. The program's loaded frames are judged against its floor's.
import type { FloorResult } from "./floor";
import { PROCESS_KINDS, type ProcessKind, type ProgramUse, totalPss } from "./program_processes";
import type { RateResult } from "./rate_run";

export const TARGET_RATE = 500;

export function percentile(values: number[], p: number): number | undefined {
  if (values.length === 0) return undefined;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
}

type Figure = number | string | undefined;

// A bound on the figure, which is judged as it is printed (rounded to its digits), so that a figure shown
// at its bound meets it.
interface Target {
  text: string;
  bound: (run: RateResult) => number | undefined;
  at: "most" | "least";
}

interface Row {
  label: string;
  value: (run: RateResult) => Figure;
  digits?: number;
  // When the value is undefined: why (default "not measured").
  missing?: string;
  target?: Target;
}

const p50 = (values: number[] | undefined) => values && percentile(values, 50);
const p95 = (values: number[] | undefined) => values && percentile(values, 95);
const share = (part: number, whole: number) => (whole > 0 ? (part / whole) * 100 : undefined);
const storedShare = (run: RateResult) => run.afterSettle && share(run.afterSettle.taken, run.sent);
const growth = (run: RateResult) =>
  run.use.full === undefined ? undefined : (totalPss(run.use.end) / totalPss(run.use.full) - 1) * 100;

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
    target: { text: "<= 1.5", bound: () => 1.5, at: "most" },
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
    target: { text: ">= 99", bound: () => 99, at: "least" },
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
    target: { text: "<= 250", bound: () => 250, at: "most" },
  },
  {
    label: "rings full after (s)",
    value: (run) => (run.fullAfterMs === undefined ? undefined : run.fullAfterMs / 1000),
    missing: "never",
  },
  ...useRows(),
  {
    label: "PSS growth after rings full (%)",
    value: growth,
    missing: "never full",
    target: { text: "<= 10", bound: () => 10, at: "most" },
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

const measured = (value: Figure): value is number => typeof value === "number" && Number.isFinite(value);

function cell(row: Row, run: RateResult): string {
  const value = row.value(run);
  if (value === undefined || (typeof value === "number" && !Number.isFinite(value))) {
    return run.failure ? "page lost" : (row.missing ?? "not measured");
  }
  return typeof value === "number" ? value.toFixed(row.digits ?? 1) : value;
}

// A figure that was not measured misses its target.
function meets(row: Row, target: Target, run: RateResult): boolean {
  const value = row.value(run);
  const bound = target.bound(run);
  if (!measured(value) || bound === undefined) return false;
  const shown = Number(value.toFixed(row.digits ?? 1));
  return target.at === "most" ? shown <= bound : shown >= bound;
}

export interface Table {
  lines: string[];
  // Every target was checked at its rate and met.
  passed: boolean;
}

export function relayTable(runs: RateResult[]): Table {
  const atTarget = runs.find((run) => run.settings.rate === TARGET_RATE);
  const header = ["figure", ...runs.map((run) => `${run.settings.rate}/s`), `target at ${TARGET_RATE}/s`, ""];
  const lines = ROWS.map((row) => {
    const verdict = row.target && (atTarget ? (meets(row, row.target, atTarget) ? "PASS" : "MISS") : "not run");
    return [row.label, ...runs.map((run) => cell(row, run)), row.target?.text ?? "", verdict ?? ""];
  });
  const widths = header.map((_, i) => Math.max(...[header, ...lines].map((line) => line[i]!.length)));
  const format = (line: string[]) =>
    line
      .map((text, i) => (i === 0 ? text.padEnd(widths[i]!) : text.padStart(widths[i]!)))
      .join("  ")
      .trimEnd();
  const first = runs[0]!.settings;
  const title =
    `relay: one tab of ${first.channels} Kick channels, ${first.senders} senders; idle ${first.idleMs / 1000} s, ` +
    `a flood until the rings (${first.capacity} a channel) are full and ${first.afterFullMs / 1000} s more ` +
    `(at most ${first.maxFloodMs / 1000} s), stored counted ${first.settleMs / 1000} s after its end, idle again; ` +
    `floor: MiniBrowser on the full page's static copy, idle ${first.idleMs / 1000} s, then ` +
    `${first.floorMs / 1000} s of rows added at the same rate`;
  const verdicts = lines.map((line) => line.at(-1));
  const failures = runs.flatMap((run) => [
    ...(run.failure ? [`${run.settings.rate}/s: the page stopped answering, ${run.failure}`] : []),
    ...(typeof run.floor === "string" ? [`${run.settings.rate}/s: no floor, ${run.floor}`] : []),
  ]);
  return {
    lines: [title, format(header), ...lines.map(format), ...failures],
    passed: atTarget !== undefined && !verdicts.includes("MISS"),
  };
}
