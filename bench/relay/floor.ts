// The relay benchmark's floor: WebKit's MiniBrowser showing a static copy of the flooded relay page, which
// runs none of the program's code, while a script of the copy's own adds rows taken from the copy (the
// flood's senders, badges, emotes and pictures) at the flood's rate, a frame's worth at a time, each column
// kept at its latest row and its drawn rows as many. Its frames are what WebKit alone pays to draw them.
import { accessSync, constants, readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { MINIBROWSER } from "../../driver/harness";
import { Desktop } from "../../fakes/desktop/desktop";
import { withTimeout } from "../../fakes/server/processes";
import { StaticSite } from "../startup/static_site";

const CLIENT = resolve(import.meta.dirname, "../../build/client");
const COPY_PATH = "/copy/relay";

export interface FloorSettings {
  // Rows a second over all columns.
  rate: number;
  idleMs: number;
  loadedMs: number;
}

export interface FloorResult {
  // Frame intervals (ms): the copy idle, then while rows are added.
  idleFrames: number[];
  loadedFrames: number[];
  rowsAdded: number;
}

// Runs in the copy, from its head: waits for the page's load, then times frames idle and loaded, and posts
// what it measured to the site.
const floorScript = ({ rate, idleMs, loadedMs }: FloorSettings) => `
addEventListener("load", () => {
  const columns = [...document.querySelectorAll("article")].flatMap((article) => {
    const rows = [...article.querySelectorAll("[data-seq]")];
    const scroller = article.querySelector("[data-testid=chat-list]");
    return rows.length > 0 && scroller ? [{ list: rows[0].parentElement, scroller }] : [];
  });
  const pool = [...document.querySelectorAll("article [data-seq]")].map((row) => row.cloneNode(true));
  const idle = [], loaded = [];
  let loadStart, added = 0;
  const frame = (time) => {
    const now = performance.timeOrigin + time;
    if (loadStart === undefined) {
      idle.push(now);
      if (idle.length > 1 && now - idle[0] >= ${idleMs}) loadStart = now;
    } else {
      loaded.push(now);
      const touched = new Set();
      for (const due = Math.floor(((now - loadStart) * ${rate}) / 1000); added < due && columns.length > 0; added++) {
        const column = columns[added % columns.length];
        column.list.append(pool[added % pool.length].cloneNode(true));
        column.list.querySelector("[data-seq]").remove();
        touched.add(column);
      }
      for (const column of touched) column.scroller.scrollTop = column.scroller.scrollHeight;
      if (now - loadStart >= ${loadedMs}) {
        void fetch("/", { method: "POST", body: JSON.stringify({ idle, loaded, added, columns: columns.length }) });
        return;
      }
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
});
`;

// The program paints on the CPU where no GPU render node is open to it (appshell/src/painting.cpp), since
// an emulated GPU paints a flooded column at half its rate; its floor paints as it does.
function paintingEnv(): NodeJS.ProcessEnv {
  const open = (name: string) => {
    try {
      accessSync(join("/dev/dri", name), constants.R_OK | constants.W_OK);
      return true;
    } catch {
      return false;
    }
  };
  let nodes: string[] = [];
  try {
    nodes = readdirSync("/dev/dri");
  } catch {
    // no GPU at all
  }
  return nodes.some((name) => name.startsWith("renderD") && open(name))
    ? {}
    : { WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" };
}

const intervals = (times: number[]) => times.slice(1).map((time, i) => time - times[i]!);

interface StartedFloor {
  site: StaticSite;
  desktop: Desktop;
  // The copy's report of its frames, once its rows are added.
  reported: Promise<string>;
  stop(): Promise<void>;
}

// `copy` is the relay page saved with its columns full; the pictures it names must still be served.
// `env` is added to MiniBrowser's.
export async function startFloor(
  copy: string,
  settings: FloorSettings,
  env: NodeJS.ProcessEnv = {},
): Promise<StartedFloor> {
  const site = await StaticSite.start(CLIENT, floorScript(settings));
  const stop = async () => {
    await desktop?.stop();
    await site.close();
  };
  let desktop: Desktop | undefined;
  try {
    desktop = await Desktop.start();
    site.addPage(COPY_PATH, copy);
    const reported = site.nextMessage();
    desktop.spawn("minibrowser", MINIBROWSER, ["--geometry=768x750", "--ignore-tls-errors", site.origin + COPY_PATH], {
      ...paintingEnv(),
      ...env,
    });
    return { site, desktop, reported, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

export async function measureFloor(copy: string, settings: FloorSettings): Promise<FloorResult> {
  const floor = await startFloor(copy, settings);
  try {
    const limit = settings.idleMs + settings.loadedMs + 30_000;
    const report = JSON.parse(await withTimeout(floor.reported, limit, "the floor's frames")) as {
      idle: number[];
      loaded: number[];
      added: number;
      columns: number;
    };
    if (report.columns === 0) throw new Error("the floor's copy holds no column with rows");
    return { idleFrames: intervals(report.idle), loadedFrames: intervals(report.loaded), rowsAdded: report.added };
  } finally {
    await floor.stop();
  }
}
