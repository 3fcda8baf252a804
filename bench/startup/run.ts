// Start-up benchmark: the program beside WebKit's MiniBrowser showing the same first page (the program's
// from its embedded files, MiniBrowser's from a loopback server of the same build), each on a desktop of
// its own. Prints, per figure, the median of several runs and the ratio.
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { Desktop } from "../../tests/e2e/desktop";
import { Launched, MINIBROWSER } from "../../tests/e2e/harness";
import { sleep, withTimeout } from "../../tests/e2e/processes";
import { BEACON_SCRIPT, firstPaint, firstPaintIn, type PaintTimes } from "./first_paint";
import { memoryOf } from "./memory";
import { StaticSite } from "./static_site";

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const IDLE_MS = 5000;
const TARGET_RATIO = 1.2;
const FIRST_PAGE = "/splash/loader";
const CLIENT = resolve(import.meta.dirname, "../../build/client");

interface Sample {
  paintMs: number;
  pagePaintMs: number;
  pssKb: number;
  rssKb: number;
}

type Contender = "sablo" | "MiniBrowser";

// The program under the driver (its one way to report the paint); it loads its first page at launch.
async function measureSablo(): Promise<Sample> {
  const launched = await Launched.program();
  try {
    const paint = await firstPaintIn(launched.session);
    await sleep(IDLE_MS);
    const memory = memoryOf(launched.driverPid, true);
    return { paintMs: paint.at - launched.launchedAt, pagePaintMs: paint.afterNavigationMs, ...memory };
  } finally {
    await launched.stop();
  }
}

// MiniBrowser without automation, under which it would open a second view and load only when told: it
// loads the page from its command line, as for a user, and the page's head script reports the paint.
async function measureMiniBrowser(site: StaticSite): Promise<Sample> {
  const desktop = await Desktop.start();
  try {
    const painted = site.nextMessage();
    const launchedAt = Date.now();
    const browser = desktop.spawn("minibrowser", MINIBROWSER, ["--geometry=768x750", `${site.origin}${FIRST_PAGE}`]);
    const paint = firstPaint(JSON.parse(await withTimeout(painted, 30_000, "MiniBrowser's first paint")) as PaintTimes);
    await sleep(IDLE_MS);
    const memory = memoryOf(browser.pid, false);
    return { paintMs: paint.at - launchedAt, pagePaintMs: paint.afterNavigationMs, ...memory };
  } finally {
    await desktop.stop();
  }
}

const measure = (contender: Contender, site: StaticSite) =>
  contender === "sablo" ? measureSablo() : measureMiniBrowser(site);

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const FIGURES: { key: keyof Sample; label: string; unit: string; scale: number; target: boolean }[] = [
  { key: "paintMs", label: "launch to first paint", unit: "ms", scale: 1, target: true },
  { key: "pagePaintMs", label: "navigation start to first paint", unit: "ms", scale: 1, target: false },
  { key: "pssKb", label: "idle memory, PSS", unit: "MiB", scale: 1 / 1024, target: true },
  { key: "rssKb", label: "idle memory, RSS", unit: "MiB", scale: 1 / 1024, target: false },
];

function report(samples: Record<Contender, Sample[]>): void {
  const cell = (values: number[], scale: number) =>
    `${(median(values) * scale).toFixed(1)} (${(Math.min(...values) * scale).toFixed(0)}-${(Math.max(...values) * scale).toFixed(0)})`;
  console.log(
    `\nstart-up of "${FIRST_PAGE}", ${RUNS} runs each, median (min-max); memory ${IDLE_MS / 1000} s after the paint`,
  );
  console.log(`${"figure".padEnd(34)}${"sablo".padEnd(22)}${"MiniBrowser".padEnd(22)}ratio`);
  for (const figure of FIGURES) {
    const ours = samples.sablo.map((s) => s[figure.key]);
    const theirs = samples.MiniBrowser.map((s) => s[figure.key]);
    const ratio = median(ours) / median(theirs);
    const verdict = figure.target
      ? ratio <= TARGET_RATIO
        ? `  within ${TARGET_RATIO}x`
        : `  over ${TARGET_RATIO}x`
      : "";
    console.log(
      `${`${figure.label} (${figure.unit})`.padEnd(34)}${cell(ours, figure.scale).padEnd(22)}${cell(theirs, figure.scale).padEnd(22)}${ratio.toFixed(2)}x${verdict}`,
    );
  }
}

async function main(): Promise<void> {
  if (!existsSync(`${CLIENT}/index.html`)) {
    console.error("build the web UI first (make build): build/client is needed");
    process.exit(1);
  }
  const site = await StaticSite.start(CLIENT, BEACON_SCRIPT);
  const samples: Record<Contender, Sample[]> = { sablo: [], MiniBrowser: [] };
  try {
    // One uncounted launch of each fills the file cache; then the two alternate, so drift hits both alike.
    await measure("sablo", site);
    await measure("MiniBrowser", site);
    for (let run = 0; run < RUNS; run++) {
      const order: Contender[] = run % 2 ? ["MiniBrowser", "sablo"] : ["sablo", "MiniBrowser"];
      for (const contender of order) {
        samples[contender].push(await measure(contender, site));
        process.stdout.write(".");
      }
    }
  } finally {
    await site.close();
  }
  report(samples);
}

await main();
