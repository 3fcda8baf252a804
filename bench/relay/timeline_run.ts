// The relay benchmark's timeline: the flooded program's profile started again with its page inspectable
// and WebKit's remote inspector serving it (WebKitWebDriver uses the inspector too, so this start has no
// driver), the flood at the same rate until the rings are full, and then WebKit's own timeline of the page
// recorded for a while: what each frame spent in script, style, layout, paint and the collector.
import { writeFileSync } from "node:fs";
import { page as pageNames } from "../../config/app.json";
import { SABLO, sabloProcesses } from "../../driver/harness";
import { startFlood } from "../../fakes/kick/flood";
import { KICK_HOST } from "../../fakes/kick/kick";
import { freePort, sleep, waitFor } from "../../fakes/server/processes";
import { CHANNEL_EMOTE, type FloodProgram, openTab } from "./flood_program";
import { InspectorPage } from "./inspector";
import { installProbe, samplePage } from "./page_probe";
import { type Collection, summariseTimeline, type TimelineFigures, type TimelineRecord } from "./timeline";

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
export async function recordTimeline(program: FloodProgram, settings: TimelineSettings): Promise<TimelineFigures> {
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
    await waitFor(
      async () => ((await page.execute<string>("return location.pathname")) === "/app" ? true : undefined),
      30_000,
      "the signed-in page",
    );
    await openTab(program, page);
    await installProbe(page, KICK_HOST);
    const flood = startFlood(relay.kick, settings.rate, { senders: settings.senders, channelEmote: CHANNEL_EMOTE });
    try {
      for (const end = Date.now() + settings.maxFillMs; ;) {
        await sleep(SAMPLE_MS);
        if ((await samplePage(page, settings.channels, settings.capacity)).full) break;
        if (Date.now() >= end) throw new Error(`the rings were not full within ${settings.maxFillMs / 1000} s`);
      }
      return await record(page, settings.recordMs, settings.file);
    } finally {
      flood.stop();
    }
  } finally {
    page.close();
  }
}

async function record(page: InspectorPage, ms: number, file: string): Promise<TimelineFigures> {
  const records: TimelineRecord[] = [];
  const collections: Collection[] = [];
  page.on("Timeline.eventRecorded", (params) => records.push(params.record as TimelineRecord));
  page.on("Heap.garbageCollected", (params) => collections.push(params.collection as Collection));
  // The page's inspector clock, which every record's times are read on, runs once the Page domain is on.
  await page.send("Page.enable");
  await page.send("Heap.enable");
  await page.send("Timeline.start", { maxCallStackDepth: 0 });
  await sleep(ms);
  await page.send("Timeline.stop");
  writeFileSync(file, JSON.stringify({ records, collections }));
  const figures = summariseTimeline(records, collections);
  if (!figures) throw new Error(`the timeline held no whole frame (${records.length} records)`);
  return figures;
}
