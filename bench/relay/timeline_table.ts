// The relay benchmark's timeline table: per frame at each rate, the mean and p95 of what WebKit's own
// timeline says each stage took and how often the page asked for style, layout and paint.
import { figureTable, type Row, type Table } from "./figure_table";
import type { RateResult } from "./rate_run";
import { type Count, COUNTS, type Spread, type Stage, STAGES, type TimelineFigures } from "./timeline";

const STAGE_NAMES: Record<Stage, string> = {
  script: "script",
  style: "style recalculation",
  layout: "layout",
  paint: "paint",
  composite: "composite",
  engine: "WebKit outside the records",
  gc: "collector (within script)",
  busy: "main thread busy",
  frame: "frame length",
};

const COUNT_NAMES: Record<Count, string> = {
  styles: "style recalculations",
  layouts: "layouts",
  forced: "style or layout forced by script",
  paints: "paints",
  paintedArea: "painted area (1000 px)",
};

// One column per recording: the program's at a rate, and the floor's beside it.
interface Recorded {
  name: string;
  // Messages (the floor: rows) a second.
  rate: number;
  timeline: TimelineFigures | string;
}

const figures = (column: Recorded) => (typeof column.timeline === "object" ? column.timeline : undefined);

function spreadRows(label: string, pick: (figures: TimelineFigures) => Spread, digits: number): Row<Recorded>[] {
  return (["mean", "p95"] as const).map((stat) => ({
    label: `${label}, ${stat}`,
    value: (run: Recorded) => {
      const found = figures(run);
      return found && pick(found)[stat];
    },
    digits,
    missing: "no timeline",
  }));
}

// A stage's time over the recording shared out over the messages that came in it: longer frames hold more
// of them, so this is the figure to compare between runs of different frame lengths.
function perMessageRow(stage: Stage): Row<Recorded> {
  return {
    label: `timeline: ${STAGE_NAMES[stage]} per message (ms)`,
    value: (run) => {
      const found = figures(run);
      return found && (found.stages[stage].mean * found.frames) / (run.rate * found.recordedSeconds);
    },
    digits: 3,
    missing: "no timeline",
  };
}

const ROWS: Row<Recorded>[] = [
  { label: "timeline: frames recorded", value: (run) => figures(run)?.frames, digits: 0, missing: "no timeline" },
  ...STAGES.flatMap((stage) => spreadRows(`timeline: ${STAGE_NAMES[stage]} per frame (ms)`, (f) => f.stages[stage], 2)),
  ...STAGES.filter((stage) => stage !== "frame").map(perMessageRow),
  ...COUNTS.flatMap((count) => spreadRows(`timeline: ${COUNT_NAMES[count]} per frame`, (f) => f.counts[count], 1)),
];

// The runs' timelines; a recording that failed says why.
export function timelineTable(runs: RateResult[], recordSeconds: number): Table {
  const columns = runs.flatMap(({ settings, timeline }) =>
    timeline
      ? [
          { name: `${settings.rate}/s`, rate: settings.rate, timeline: timeline.program },
          { name: `${settings.rate}/s floor`, rate: settings.rate, timeline: timeline.floor },
        ]
      : [],
  );
  const table = figureTable(ROWS, {
    runs: columns,
    name: (column) => column.name,
    lost: () => false,
    judged: undefined,
    targetHeading: "",
  });
  const title =
    `relay timeline: WebKit's own records of the page, ${recordSeconds} s with full columns under the flood, ` +
    `on a second start of the program (inspectable, no driver) and of the floor; a frame lasts from one ` +
    `rendering update to the next`;
  const failures = columns.flatMap((column) =>
    typeof column.timeline === "string" ? [`${column.name}: no timeline, ${column.timeline}`] : [],
  );
  return { lines: [title, ...table.lines, ...failures], passed: true };
}
