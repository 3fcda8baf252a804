import { describe, expect, it } from "vitest";
import { pageSocket } from "./inspector";
import type { RateResult } from "./rate_run";
import { summariseTimeline, type TimelineRecord } from "./timeline";
import { timelineTable } from "./timeline_table";

// Times in seconds on the inspector's clock, as the records carry them.
const update = (start: number, children: TimelineRecord[]): TimelineRecord => ({
  type: "RenderingFrame",
  startTime: start,
  endTime: start + 0.006,
  children: [{ type: "FireAnimationFrame", startTime: start, endTime: start + 0.001, children: [] }, ...children],
});

const RECORDS: TimelineRecord[] = [
  // Before the first rendering update: no whole frame holds it.
  { type: "TimerFire", startTime: 0.99, endTime: 0.995 },
  update(1.0, [
    { type: "RecalculateStyles", startTime: 1.001, endTime: 1.003 },
    { type: "Layout", startTime: 1.003, endTime: 1.004 },
    // A list's quad reaches from far above the view into it: 100 by 20 of it is in view.
    { type: "Paint", startTime: 1.004, endTime: 1.005, data: { clip: [0, -900, 100, -900, 100, 20, 0, 20] } },
    { type: "Composite", startTime: 1.005, endTime: 1.0055 },
  ]),
  // A socket's message between updates: script that reads layout while the DOM is dirty.
  {
    type: "RenderingFrame",
    startTime: 1.01,
    endTime: 1.02,
    children: [
      {
        type: "EventDispatch",
        startTime: 1.01,
        endTime: 1.019,
        children: [{ type: "Layout", startTime: 1.012, endTime: 1.016 }],
      },
    ],
  },
  update(1.05, [{ type: "RecalculateStyles", startTime: 1.051, endTime: 1.052 }]),
  // After the last update: its frame never closed.
  update(1.1, [{ type: "Layout", startTime: 1.101, endTime: 1.2 }]),
];

const VIEW = { width: 800, height: 600 };

describe("WebKit's timeline per frame", () => {
  it("gives each frame the own time of the records that start in it, by stage", () => {
    const collections = [{ type: "partial", startTime: 1.06, endTime: 1.063 }];
    const figures = summariseTimeline({ records: RECORDS, collections, viewport: VIEW })!;
    expect(figures.frames).toBe(2);
    const { stages, counts } = figures;
    expect(stages.frame.mean).toBeCloseTo(50);
    // Frame one: 1 ms of animation frame and 5 ms of the forced layout's script less the layout in it.
    expect(stages.script.mean).toBeCloseTo((1 + 5 + 1) / 2);
    expect(stages.layout.mean).toBeCloseTo((1 + 4) / 2);
    expect(stages.layout.p95).toBeCloseTo(5);
    expect(stages.style.mean).toBeCloseTo((2 + 1) / 2);
    expect(stages.paint.mean).toBeCloseTo(0.5);
    expect(stages.gc.mean).toBeCloseTo(1.5);
    // The turns' own time outside their children: 0.5 + 1 ms in frame one, 4 ms in frame two.
    expect(stages.engine.mean).toBeCloseTo((0.5 + 1 + 4) / 2);
    expect(stages.busy.mean).toBeCloseTo((6 + 10 + 6) / 2);
    expect(counts.layouts.mean).toBeCloseTo(1);
    expect(counts.forced.mean).toBeCloseTo(0.5);
    expect(counts.styles.mean).toBeCloseTo(1);
    expect(counts.paintedArea.mean).toBeCloseTo(1);
  });

  it("has nothing to say about a recording with fewer than two rendering updates", () => {
    for (const records of [[update(1, [])], RECORDS.slice(0, 1)])
      expect(summariseTimeline({ records, collections: [], viewport: VIEW })).toBeUndefined();
  });
});

describe("the timeline table", () => {
  it("shares a stage's time out over the messages of the recording, and says why a recording is missing", () => {
    const program = summariseTimeline({ records: RECORDS, collections: [], viewport: VIEW })!;
    const run = { settings: { rate: 40 }, timeline: { program, floor: "MiniBrowser did not start" } };
    const lines = timelineTable([run as unknown as RateResult], 10).lines;
    // 0.1 s at 40 messages a second is 4 messages; the frames' 7 ms of script make 1.75 ms each.
    expect(lines.find((line) => line.startsWith("timeline: script per message (ms)"))).toMatch(/1\.750\s+no timeline$/);
    expect(lines).toContain("40/s floor: no timeline, MiniBrowser did not start");
  });
});

describe("the inspector's listing", () => {
  // Trimmed from what the server's page shows: one row per inspectable target.
  const row = (url: string, socket: string) =>
    `<tr><td class="data"><div class="targetname"></div><div class="targeturl">${url}</div></td>` +
    `<td class="input"><input type="button" value="Inspect" onclick="window.open('Main.html?ws=' + ` +
    `window.location.host + '${socket}', '_blank');"></td></tr>`;
  const listing = `<table><tbody>${row("about:blank", "/socket/1/1/WebPage")}${row("sablo://localhost/app", "/socket/1/2/WebPage")}</tbody></table>`;

  it("names the socket of the page at the origin asked for, or none", () => {
    expect(pageSocket(listing, "sablo://localhost")).toBe("/socket/1/2/WebPage");
    expect(pageSocket(listing, "https://elsewhere")).toBeUndefined();
    expect(pageSocket("<html><body>no targets</body></html>", "sablo://localhost")).toBeUndefined();
  });
});
