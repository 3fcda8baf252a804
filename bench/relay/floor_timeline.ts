// The floor's own timeline: MiniBrowser on the same static copy, started again with WebKit's remote
// inspector, its timeline recorded while the copy adds rows at the flood's rate. Beside the program's, it
// shows per stage what WebKit alone pays for the same rows. A start of its own, so that the recording
// weighs on none of the floor's measured frames.
import { freePort, sleep } from "../../fakes/server/processes";
import { type FloorSettings, startFloor } from "./floor";
import { InspectorPage } from "./inspector";
import type { TimelineFigures } from "./timeline";
import { readyToRecord, recordFigures } from "./timeline_run";

// The copy begins adding rows `idleMs` after its load; the recording starts a little after that and
// ends before the rows stop.
const MARGIN_MS = 2000;

// The records are kept in `file`, for a closer look.
export async function floorTimeline(
  copy: string,
  settings: FloorSettings,
  ms: number,
  file: string,
): Promise<TimelineFigures> {
  const port = await freePort();
  const floor = await startFloor(copy, settings, { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` });
  try {
    const page = await InspectorPage.connect(port, floor.site.origin);
    try {
      await readyToRecord(page);
      await sleep(settings.idleMs + MARGIN_MS);
      return await recordFigures(page, Math.min(ms, settings.loadedMs - 2 * MARGIN_MS), file);
    } finally {
      page.close();
    }
  } finally {
    await floor.stop();
  }
}
