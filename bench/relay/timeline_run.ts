// The relay benchmark's timeline: the flooded program's profile started again with its page inspectable
// and WebKit's remote inspector serving it (WebKitWebDriver uses the inspector too, so this start has no
// driver), the flood at the same rate until the rings are full, and then WebKit's own timeline of the page
// recorded for a while: what each frame spent in script, style, layout, paint and the collector.
import { writeFileSync } from "node:fs";
import { page as pageNames } from "../../config/app.json";
import { SABLO, sabloProcesses } from "../../driver/harness";
import { waitForPathOf } from "../../driver/signed_in";
import { startFlood } from "../../fakes/kick/flood";
import { KICK_HOST } from "../../fakes/kick/kick";
import { freePort, sleep, waitFor } from "../../fakes/server/processes";
import { CHANNEL_EMOTE, type FloodProgram, openTab } from "./flood_program";
import { InspectorPage } from "./inspector";
import { installProbe, samplePage } from "./page_probe";
import {
  type Collection,
  summariseTimeline,
  type TimelineFigures,
  type TimelineRecord,
  type Viewport,
} from "./timeline";

export interface TimelineSettings {
  rate: number;
  channels: number;
  senders: number;
  capacity: number;
  // How long the flood may take to fill the rings, and how long the timeline is recorded once they are.
  maxFillMs: number;
  recordMs: number;
  // Where the records are kept, for a closer look.
  file: string;
}

const SAMPLE_MS = 1000;

// The driver's program is closed first: a second start of the profile would only hand its arguments over.
// Resolves once the page shows the tab with the probe in it.
async function startInspected(program: FloodProgram): Promise<InspectorPage> {
  const { relay } = program;
  const desktop = relay.program.desktop;
  await relay.program.session.delete().catch(() => {});
  await waitFor(() => (sabloProcesses(desktop).length === 0 ? true : undefined), 15_000, "the driven program's end");
  const port = await freePort();
  const { SABLO_AUTOMATION: _, ...env } = relay.program.env;
  desktop.spawn("inspected", SABLO, [], {
    ...env,
    SABLO_INSPECTABLE: "1",
    WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
  });
  const page = await InspectorPage.connect(port, `${pageNames.scheme}://localhost`);
  try {
    await waitForPathOf(page, "/app");
    await openTab(program, page);
    await installProbe(page, KICK_HOST);
    await readyToRecord(page);
    return page;
  } catch (error) {
    page.close();
    throw error;
  }
}

export async function recordTimeline(program: FloodProgram, settings: TimelineSettings): Promise<TimelineFigures> {
  const page = await startInspected(program);
  try {
    const flood = startFlood(program.relay.kick, settings.rate, {
      senders: settings.senders,
      channelEmote: CHANNEL_EMOTE,
    });
    try {
      for (const end = Date.now() + settings.maxFillMs; ;) {
        await sleep(SAMPLE_MS);
        if ((await samplePage(page, settings.channels, settings.capacity)).full) break;
        if (Date.now() >= end) throw new Error(`the rings were not full within ${settings.maxFillMs / 1000} s`);
      }
      return await recordFigures(page, settings.recordMs, settings.file);
    } finally {
      flood.stop();
    }
  } finally {
    page.close();
  }
}

interface Recording {
  records: TimelineRecord[];
  collections: Collection[];
  viewport: Viewport;
}

// The page's inspector clock, which every record's times are read on, runs once the Page domain is on; the
// Heap domain reports the collections.
export async function readyToRecord(page: InspectorPage): Promise<void> {
  await page.send("Page.enable");
  await page.send("Heap.enable");
}

// The figures of a recording `ms` long; its records are kept in `file`, for a closer look.
export async function recordFigures(page: InspectorPage, ms: number, file: string): Promise<TimelineFigures> {
  const recording = await record(page, ms);
  writeFileSync(file, JSON.stringify(recording));
  const figures = summariseTimeline(recording);
  if (!figures) throw new Error(`the timeline held no whole frame (${recording.records.length} records)`);
  return figures;
}

async function record(page: InspectorPage, ms: number): Promise<Recording> {
  const viewport = await page.execute<Viewport>("return { width: innerWidth, height: innerHeight }");
  const recording: Recording = { records: [], collections: [], viewport };
  const onRecord = (params: Record<string, unknown>) => recording.records.push(params.record as TimelineRecord);
  const onCollection = (params: Record<string, unknown>) => recording.collections.push(params.collection as Collection);
  page.on("Timeline.eventRecorded", onRecord);
  page.on("Heap.garbageCollected", onCollection);
  await page.send("Timeline.start", { maxCallStackDepth: 0 });
  await sleep(ms);
  await page.send("Timeline.stop");
  page.off("Timeline.eventRecorded", onRecord);
  page.off("Heap.garbageCollected", onCollection);
  return recording;
}
