// WebKit's timeline of the page, per frame: each rendering update (the run-loop turn that fires the
// animation frames) opens a frame that lasts until the next one, and every record that starts in it counts
// towards it. A record's own time (its length less its children's) goes to its stage; the collector's
// collections, which the engine reports apart, are counted by their start and overlap the script that
// allocated. Style and layout done inside script are forced: a script read something that needed them.

export interface TimelineRecord {
  type: string;
  // Seconds on the inspector's clock; an instant has no end.
  startTime: number;
  endTime?: number;
  data?: { clip?: number[] };
  children?: TimelineRecord[];
}

export interface Collection {
  type: string;
  startTime: number;
  endTime: number;
}

export const STAGES = ["script", "style", "layout", "paint", "composite", "engine", "gc", "busy", "frame"] as const;
export type Stage = (typeof STAGES)[number];

export const COUNTS = ["styles", "layouts", "forced", "paints", "paintedArea"] as const;
export type Count = (typeof COUNTS)[number];

export interface Spread {
  mean: number;
  p95: number;
}

export interface TimelineFigures {
  frames: number;
  recordedSeconds: number;
  // Milliseconds per frame.
  stages: Record<Stage, Spread>;
  // Per frame; the painted area (the part in view) in thousands of CSS pixels.
  counts: Record<Count, Spread>;
}

const SCRIPT = new Set([
  "EvaluateScript",
  "FunctionCall",
  "TimerFire",
  "EventDispatch",
  "FireAnimationFrame",
  "ObserverCallback",
  "ProbeSample",
  "ConsoleProfile",
]);
const OWN_STAGE: Record<string, Stage> = {
  RecalculateStyles: "style",
  Layout: "layout",
  Paint: "paint",
  Composite: "composite",
  // What the run loop's turn did outside every record inside it: IPC, the network's replies, timers' set-up.
  RenderingFrame: "engine",
};

const stageOf = (type: string): Stage | undefined => (SCRIPT.has(type) ? "script" : OWN_STAGE[type]);

const lengthOf = (record: TimelineRecord) =>
  record.endTime === undefined ? 0 : Math.max(0, record.endTime - record.startTime) * 1000;

export interface Viewport {
  width: number;
  height: number;
}

// The part of a paint's quad (four corners, in the view's pixels) inside the view: a scrolled list's
// quad reaches far above it, over rows that are not painted.
function visibleArea(quad: number[], { width, height }: Viewport): number {
  const xs = [quad[0]!, quad[2]!, quad[4]!, quad[6]!];
  const ys = [quad[1]!, quad[3]!, quad[5]!, quad[7]!];
  const across = Math.min(width, Math.max(...xs)) - Math.max(0, Math.min(...xs));
  const down = Math.min(height, Math.max(...ys)) - Math.max(0, Math.min(...ys));
  return Math.max(0, across) * Math.max(0, down);
}

type Tally = Record<Stage | Count, number>;

const emptyTally = (): Tally => Object.fromEntries([...STAGES, ...COUNTS].map((name) => [name, 0])) as Tally;

function tallyRecord(record: TimelineRecord, tally: Tally, viewport: Viewport, inScript: boolean): void {
  const children = record.children ?? [];
  const own = lengthOf(record) - children.reduce((sum, child) => sum + lengthOf(child), 0);
  const stage = stageOf(record.type);
  if (stage) tally[stage] += Math.max(0, own);
  if (record.type === "RecalculateStyles") tally.styles++;
  if (record.type === "Layout") tally.layouts++;
  if (inScript && (record.type === "RecalculateStyles" || record.type === "Layout")) tally.forced++;
  if (record.type === "Paint") {
    tally.paints++;
    if (record.data?.clip?.length === 8) tally.paintedArea += visibleArea(record.data.clip, viewport) / 1000;
  }
  for (const child of children) tallyRecord(child, tally, viewport, inScript || stage === "script");
}

const firesAnimationFrames = (record: TimelineRecord): boolean =>
  record.type === "FireAnimationFrame" || (record.children ?? []).some(firesAnimationFrames);

function spread(values: number[]): Spread {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = values.reduce((sum, value) => sum + value, 0) / values.length;
  return { mean, p95: sorted[Math.min(sorted.length - 1, Math.floor(0.95 * sorted.length))]! };
}

// Undefined when the recording holds fewer than two rendering updates, so no whole frame.
export function summariseTimeline({
  records,
  collections,
  viewport,
}: {
  records: TimelineRecord[];
  collections: Collection[];
  viewport: Viewport;
}): TimelineFigures | undefined {
  const sorted = [...records].sort((a, b) => a.startTime - b.startTime);
  const starts = sorted.filter(firesAnimationFrames).map((record) => record.startTime);
  if (starts.length < 2) return undefined;
  const tallies = starts.slice(1).map(emptyTally);
  // The frame a moment falls in: the last start at or before it, if a later one closes it.
  const frameAt = (time: number) => {
    let low = 0;
    let high = starts.length - 1;
    if (time < starts[0]! || time >= starts[high]!) return undefined;
    while (high - low > 1) {
      const middle = (low + high) >> 1;
      if (starts[middle]! <= time) low = middle;
      else high = middle;
    }
    return tallies[low];
  };
  for (const record of sorted) {
    const tally = frameAt(record.startTime);
    if (!tally) continue;
    tallyRecord(record, tally, viewport, false);
    tally.busy += lengthOf(record);
  }
  for (const collection of collections) {
    const tally = frameAt(collection.startTime);
    if (tally) tally.gc += Math.max(0, collection.endTime - collection.startTime) * 1000;
  }
  tallies.forEach((tally, i) => (tally.frame = (starts[i + 1]! - starts[i]!) * 1000));
  const of = (name: Stage | Count) => spread(tallies.map((tally) => tally[name]));
  return {
    frames: tallies.length,
    recordedSeconds: starts.at(-1)! - starts[0]!,
    stages: Object.fromEntries(STAGES.map((stage) => [stage, of(stage)])) as Record<Stage, Spread>,
    counts: Object.fromEntries(COUNTS.map((count) => [count, of(count)])) as Record<Count, Spread>,
  };
}
