// Start-up benchmark: the program beside WebKit's MiniBrowser showing the same first page (the program's
// from its embedded files, MiniBrowser's from a loopback server of the same build), each on a desktop of
// its own. Prints, per figure, the median of several runs and the ratio.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { Launched, MINIBROWSER } from "../../driver/harness";
import { Desktop } from "../../fakes/desktop/desktop";
import type { ChatImages } from "../../fakes/pictures/chat_images";
import { sleep, withTimeout } from "../../fakes/server/processes";
import { BEACON_SCRIPT, firstPaint, firstPaintIn, type PaintTimes } from "./first_paint";
import { memoryOf } from "./memory";
import { measurePages, type PagesSample } from "./signed_in_pages";
import { StaticSite } from "./static_site";
import { measureWorldStart, type WorldStartSample } from "./world_start";

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const PAGE_RUNS = Number(process.env.BENCH_PAGE_RUNS ?? 3);
const IDLE_MS = 5000;
const TARGET_RATIO = 1.2;
const FIRST_PAGE = "/splash/loader";
const CLIENT = resolve(import.meta.dirname, "../../build/client");
const COPIES = resolve(import.meta.dirname, "../../build/bench-startup");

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
// loads the page from its command line, as for a user, and the page's head script reports the paint. The
// pictures in a saved copy come from the fakes, whose certificate it does not know.
async function measureMiniBrowser(site: StaticSite, path = FIRST_PAGE): Promise<Sample> {
  const desktop = await Desktop.start();
  try {
    const painted = site.nextMessage();
    const launchedAt = Date.now();
    const browser = desktop.spawn("minibrowser", MINIBROWSER, [
      "--geometry=768x750",
      "--ignore-tls-errors",
      `${site.origin}${path}`,
    ]);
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

const PAGE_FIGURES: {
  label: string;
  sablo: (s: PagesSample) => number;
  theirs: (s: Sample) => number;
  scale: number;
}[] = [
  { label: "launch to signed-in Home painted (ms)", sablo: (s) => s.homePaintMs, theirs: (s) => s.paintMs, scale: 1 },
  { label: "idle PSS on Home (MiB)", sablo: (s) => s.homePssKb, theirs: (s) => s.pssKb, scale: 1 / 1024 },
];
const RELAY_FIGURE = "idle PSS, relay tab of 5 full columns (MiB)";

// The signed-in pages: each run of the program saves its pages, and MiniBrowser shows the copies of the
// last run, as many times.
async function measurePagesBeside(site: StaticSite): Promise<void> {
  const ours: PagesSample[] = [];
  const home: Sample[] = [];
  const relay: Sample[] = [];
  let images: ChatImages | undefined;
  try {
    for (let run = 0; run < PAGE_RUNS; run++) {
      await images?.server.close();
      const sample = await measurePages(IDLE_MS);
      images = sample.images;
      ours.push(sample);
      process.stdout.write(".");
    }
    // Kept beside the build, for a look at what MiniBrowser was shown.
    mkdirSync(COPIES, { recursive: true });
    for (const [name, html] of Object.entries(ours.at(-1)!.copies)) {
      writeFileSync(join(COPIES, `${name}.html`), html);
      site.addPage(`/copy/${name}`, html);
    }
    for (let run = 0; run < PAGE_RUNS; run++) {
      home.push(await measureMiniBrowser(site, "/copy/home"));
      relay.push(await measureMiniBrowser(site, "/copy/relay"));
      process.stdout.write(".");
    }
  } finally {
    await images?.server.close();
  }
  const cell = (values: number[], scale: number) =>
    `${(median(values) * scale).toFixed(1)} (${(Math.min(...values) * scale).toFixed(0)}-${(Math.max(...values) * scale).toFixed(0)})`;
  const row = (label: string, mine: number[], theirs: number[], scale: number) =>
    console.log(
      `${label.padEnd(46)}${cell(mine, scale).padEnd(22)}${cell(theirs, scale).padEnd(22)}${(median(mine) / median(theirs)).toFixed(2)}x`,
    );
  console.log(
    `\nsigned-in pages, ${PAGE_RUNS} runs each, median (min-max); MiniBrowser shows a static copy of the same page ` +
      `(its rendered DOM and styles); memory ${IDLE_MS / 1000} s idle; no targets`,
  );
  console.log(`${"figure".padEnd(46)}${"sablo".padEnd(22)}${"MiniBrowser".padEnd(22)}ratio`);
  for (const figure of PAGE_FIGURES) {
    row(figure.label, ours.map(figure.sablo), home.map(figure.theirs), figure.scale);
  }
  row(
    RELAY_FIGURE,
    ours.map((s) => s.relayPssKb),
    relay.map((s) => s.pssKb),
    1 / 1024,
  );
}

// `make run`'s own cost: the world's stand-ins and desktop started before the program.
function reportWorldStart(samples: WorldStartSample[]): void {
  const cell = (values: number[]) =>
    `${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)})`;
  const makeRun = samples.map((s) => s.makeRunMs);
  const launch = samples.map((s) => s.launchMs);
  console.log(
    `\nthe local world, ${samples.length} runs, median (min-max), from the screen (frames every 17 ms); no targets`,
  );
  console.log(`${"figure".padEnd(46)}${"make run".padEnd(22)}${"sablo alone".padEnd(22)}ratio`);
  console.log(
    `${"to signed-in Home painted, 2nd run (ms)".padEnd(46)}${cell(makeRun).padEnd(22)}${cell(launch).padEnd(22)}${(median(makeRun) / median(launch)).toFixed(2)}x`,
  );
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
    report(samples);
    await measurePagesBeside(site);
    reportWorldStart(await measureWorldStart(PAGE_RUNS));
  } finally {
    await site.close();
  }
}

await main();
