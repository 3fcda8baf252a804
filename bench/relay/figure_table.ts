// A table of figures: one row per figure, one column per run, and for the figures with a target the target
// and whether the judged run met it. A figure that could not be measured says why instead of showing a
// number.

export type Figure = number | string | undefined;

// A bound on the figure, which is judged as it is printed (rounded to its digits), so that a figure shown
// at its bound meets it.
export interface Target {
  text: string;
  bound: number;
  at: "most" | "least";
}

export interface Row<Run> {
  label: string;
  value: (run: Run) => Figure;
  digits?: number;
  // When the value is undefined: why (default "not measured").
  missing?: string;
  target?: Target;
}

export interface Columns<Run> {
  runs: Run[];
  name: (run: Run) => string;
  // A run whose page stopped answering: its missing figures say so.
  lost: (run: Run) => boolean;
  // The run the targets are judged on, and the heading of the targets' column.
  judged: Run | undefined;
  targetHeading: string;
}

export interface Table {
  lines: string[];
  // Every target was checked on the judged run and met.
  passed: boolean;
}

const measured = (value: Figure): value is number => typeof value === "number" && Number.isFinite(value);

function cell<Run>(row: Row<Run>, run: Run, lost: boolean): string {
  const value = row.value(run);
  if (value === undefined || (typeof value === "number" && !Number.isFinite(value))) {
    return lost ? "page lost" : (row.missing ?? "not measured");
  }
  return typeof value === "number" ? value.toFixed(row.digits ?? 1) : value;
}

// A figure that was not measured misses its target.
function meets<Run>(row: Row<Run>, target: Target, run: Run): boolean {
  const value = row.value(run);
  if (!measured(value)) return false;
  const shown = Number(value.toFixed(row.digits ?? 1));
  return target.at === "most" ? shown <= target.bound : shown >= target.bound;
}

// The header and the rows, aligned.
export function figureTable<Run>(rows: Row<Run>[], columns: Columns<Run>): Table {
  const { runs, judged } = columns;
  const header = ["figure", ...runs.map(columns.name), columns.targetHeading, ""];
  const lines = rows.map((row) => {
    const verdict = row.target && (judged ? (meets(row, row.target, judged) ? "PASS" : "MISS") : "not run");
    return [row.label, ...runs.map((run) => cell(row, run, columns.lost(run))), row.target?.text ?? "", verdict ?? ""];
  });
  const widths = header.map((_, i) => Math.max(...[header, ...lines].map((line) => line[i]!.length)));
  const format = (line: string[]) =>
    line
      .map((text, i) => (i === 0 ? text.padEnd(widths[i]!) : text.padStart(widths[i]!)))
      .join("  ")
      .trimEnd();
  return {
    lines: [format(header), ...lines.map(format)],
    passed: judged !== undefined && !lines.some((line) => line.at(-1) === "MISS"),
  };
}
