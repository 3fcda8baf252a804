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

const figures = (run: RateResult) => (typeof run.timeline === "object" ? run.timeline : undefined);

function spreadRows(label: string, pick: (figures: TimelineFigures) => Spread, digits: number): Row<RateResult>[] {
  return (["mean", "p95"] as const).map((stat) => ({
    label: `${label}, ${stat}`,
    value: (run: RateResult) => {
      const found = figures(run);
      return found && pick(found)[stat];
    },
    digits,
    missing: "no timeline",
  }));
}

const ROWS: Row<RateResult>[] = [
  { label: "timeline: frames recorded", value: (run) => figures(run)?.frames, digits: 0, missing: "no timeline" },
  ...STAGES.flatMap((stage) => spreadRows(`timeline: ${STAGE_NAMES[stage]} per frame (ms)`, (f) => f.stages[stage], 2)),
  ...COUNTS.flatMap((count) => spreadRows(`timeline: ${COUNT_NAMES[count]} per frame`, (f) => f.counts[count], 1)),
];

// The runs that asked for a timeline; a run without one says why.
export function timelineTable(runs: RateResult[], recordSeconds: number): Table {
  const table = figureTable(ROWS, {
    runs,
    name: (run) => `${run.settings.rate}/s`,
    lost: () => false,
    judged: undefined,
    targetHeading: "",
  });
  const title =
    `relay timeline: WebKit's own records of the page on a second start of the program (inspectable, no ` +
    `driver), ${recordSeconds} s with full columns under the flood; a frame is from one rendering update to the next`;
  const failures = runs.flatMap((run) =>
    typeof run.timeline === "string" ? [`${run.settings.rate}/s: no timeline, ${run.timeline}`] : [],
  );
  return { lines: [title, ...table.lines, ...failures], passed: true };
}
