// Start-up benchmark: the program beside WebKit's MiniBrowser showing the same first page, both driven by
// WebKitWebDriver on desktops of their own. Prints, per figure, the median of several runs and the ratio.
import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { Launched, MINIBROWSER, sabloBuilt } from "../../tests/e2e/harness";
import { sleep } from "../../tests/e2e/processes";
import { firstPaint } from "./first_paint";
import { memoryUnder } from "./memory";
import { StaticSite } from "./static_site";

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const IDLE_MS = 5000;
const TARGET_RATIO = 1.2;
const FIRST_PAGE = "/splash/loader";
const CLIENT = resolve(import.meta.dirname, "../../build/client");

interface Sample {
  sessionMs: number;
  paintMs: number;
  pagePaintMs: number;
  pssKb: number;
  rssKb: number;
}

type Contender = "sablo" | "MiniBrowser";

async function launch(contender: Contender, site: StaticSite): Promise<Launched> {
  if (contender === "sablo") return Launched.program();
  // MiniBrowser under automation opens an empty view of its own size: give it the program's window size
  // and the program's first page, served from the same build files.
  const launched = await Launched.start({ browser: { binary: MINIBROWSER, args: ["--automation"] } });
  await launched.session.setWindowRect({ width: 768, height: 750 });
  await launched.session.navigateTo(`${site.origin}${FIRST_PAGE}`);
  return launched;
}

async function measure(contender: Contender, site: StaticSite): Promise<Sample> {
  const launched = await launch(contender, site);
  try {
    const sessionMs = Date.now() - launched.launchedAt;
    const paint = await firstPaint(launched.session);
    await sleep(IDLE_MS);
    const memory = memoryUnder(launched.driverPid);
    return { sessionMs, paintMs: paint.at - launched.launchedAt, pagePaintMs: paint.afterNavigationMs, ...memory };
  } finally {
    await launched.stop();
  }
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const FIGURES: { key: keyof Sample; label: string; unit: string; scale: number; target: boolean }[] = [
  { key: "paintMs", label: "launch to first paint", unit: "ms", scale: 1, target: true },
  { key: "sessionMs", label: "launch to automation ready", unit: "ms", scale: 1, target: false },
  { key: "pagePaintMs", label: "navigation start to first paint", unit: "ms", scale: 1, target: false },
  { key: "pssKb", label: "idle memory, PSS", unit: "MiB", scale: 1 / 1024, target: true },
  { key: "rssKb", label: "idle memory, RSS", unit: "MiB", scale: 1 / 1024, target: false },
];

function report(samples: Record<Contender, Sample[]>): void {
  const cell = (values: number[], scale: number) =>
    `${(median(values) * scale).toFixed(1)} (${(Math.min(...values) * scale).toFixed(0)}-${(Math.max(...values) * scale).toFixed(0)})`;
  console.log(`\nstart-up of "${FIRST_PAGE}", ${RUNS} runs each, median (min-max); memory ${IDLE_MS / 1000} s after the paint`);
  console.log(`${"figure".padEnd(34)}${"sablo".padEnd(22)}${"MiniBrowser".padEnd(22)}ratio`);
  for (const figure of FIGURES) {
    const ours = samples.sablo.map((s) => s[figure.key]);
    const theirs = samples.MiniBrowser.map((s) => s[figure.key]);
    const ratio = median(ours) / median(theirs);
    const verdict = figure.target ? (ratio <= TARGET_RATIO ? `  within ${TARGET_RATIO}x` : `  over ${TARGET_RATIO}x`) : "";
    console.log(
      `${`${figure.label} (${figure.unit})`.padEnd(34)}${cell(ours, figure.scale).padEnd(22)}${cell(theirs, figure.scale).padEnd(22)}${ratio.toFixed(2)}x${verdict}`,
    );
  }
}

async function main(): Promise<void> {
  if (!sabloBuilt || !existsSync(`${CLIENT}/index.html`)) {
    console.error("build the program first (make build): build/native/sablo and build/client are needed");
    process.exit(1);
  }
  const site = await StaticSite.start(CLIENT);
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
