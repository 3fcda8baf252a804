// One run of the relay benchmark at one rate, on a program of its own: a tab of five Kick channels, idle,
// then a flood that lasts until every channel's ring is full and for a while after, then idle again with
// full columns. Everything is sampled once a second in every phase, so the driver's own calls weigh on
// the idle frames as on the loaded ones. Then, with the program gone, its floor: MiniBrowser showing the
// full columns' static copy while rows are added to it at the same rate.
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { page } from "../../config/app.json";
import { startFlood } from "../../fakes/kick/flood";
import { KICK_HOST } from "../../fakes/kick/kick";
import type { ChatImages } from "../../fakes/pictures/chat_images";
import { sleep } from "../../fakes/server/processes";
import { savePageCopy } from "../startup/page_copy";
import { CHANNEL_EMOTE, type FloodProgram, floodProgram, openTab } from "./flood_program";
import { type FloorResult, type FloorSettings, measureFloor } from "./floor";
import { floorTimeline } from "./floor_timeline";
import { collectionLines, type HeapFigures, heapFigures, HEAP_LOG_ENVIRONMENT, type LogMark } from "./heap_log";
import { profileMainThread } from "./main_thread_profile";
import { bridgeCost, type BridgeCost, installProbe, type PageSample, samplePage } from "./page_probe";
import { programUse, type ProgramUse, webContentPid } from "./program_processes";
import type { TimelineFigures } from "./timeline";
import { recordTimeline } from "./timeline_run";

export interface RunSettings {
  rate: number;
  channels: number;
  senders: number;
  idleMs: number;
  afterFullMs: number;
  maxFloodMs: number;
  // How long after the flood's end the stored messages are counted.
  settleMs: number;
  // How long the second idle baseline waits for the messages still in processing.
  maxDrainMs: number;
  // The rings' capacity when a log does not tell its own.
  capacity: number;
  // How long the floor's rows are added.
  floorMs: number;
  // A soak: the flood lasts this long whatever the rings do, and `progress` hears of it every `reportMs`.
  soak?: { floodMs: number; reportMs: number };
  // How long the web content's main thread is profiled once the rings are full, if at all.
  profileMs?: number;
  // How long WebKit's timeline is recorded on a second start of the program, if at all.
  timelineMs?: number;
}

export interface Counts {
  arrived: number;
  taken: number;
  // Messages posted since the flood's start, if the page's messages could be counted.
  posts: number | undefined;
}

export interface RateResult {
  settings: RunSettings;
  bridge: BridgeCost;
  // Frame intervals (ms): empty columns, during the flood, full columns after it.
  idleFrames: number[];
  loadedFrames: number[] | undefined;
  fullIdleFrames: number[] | undefined;
  sent: number;
  floodSeconds: number;
  atFloodEnd: Counts | undefined;
  afterSettle: Counts | undefined;
  // Seconds after the count at settle until nothing was in processing, if it came to that.
  drainSeconds: number | undefined;
  // Latency (ms) of each flood message from the fake's send to its row in the DOM, for those seen there.
  latencies: number[];
  // Milliseconds from the flood's start to the moment every ring was full, if they filled.
  fullAfterMs: number | undefined;
  use: { start: ProgramUse; full: ProgramUse | undefined; end: ProgramUse };
  // The web content's PSS (MiB) at each sample of the flood once the rings were full (all of them if they
  // never filled), which shows the collector's swing.
  webPssInFlood: number[];
  // The page's JavaScript heap as the engine's log of its collections tells it.
  heap: HeapFigures;
  // Where the web content's main thread spent its time after the rings filled, if it was profiled.
  mainThread: string[] | undefined;
  images: ReturnType<ChatImages["served"]>;
  // Requests the Moravel API fake answered in the flood and the connections it accepted for them.
  api: { requests: number; connections: number };
  // CPU time the benchmark's own process (the fakes and the driver's client) used in the flood.
  fakesCpuSeconds: number;
  // Where the page stopped answering, if it did; the figures after it are not measured.
  failure: string | undefined;
  // The floor's frames and the pictures served to it, or why there are none.
  floor: (FloorResult & { pictures: number }) | string;
  // WebKit's timeline per frame on the program's second start and on the floor's, or why there is none;
  // undefined when not asked for.
  timeline?: { program: TimelineFigures | string; floor: TimelineFigures | string };
}

type ProgramResult = Omit<RateResult, "floor" | "timeline">;

const SAMPLE_MS = 1000;
const COPIES = resolve(import.meta.dirname, "../../build/bench-relay");

const intervals = (times: number[]) => times.slice(1).map((time, i) => time - times[i]!);

const NO_FLOOR_YET = "not yet: the soak goes on";

// `progress` hears of a soak's figures so far, with no floor.
export async function runRate(
  settings: RunSettings,
  progress: (soFar: RateResult) => void = () => {},
): Promise<RateResult> {
  const program = await floodProgram(settings.channels, { environment: HEAP_LOG_ENVIRONMENT });
  try {
    let measured: { result: ProgramResult; copy: string | undefined };
    let programTimeline: TimelineFigures | string | undefined;
    try {
      measured = await measureProgram(program, settings, (result) => progress({ ...result, floor: NO_FLOOR_YET }));
      if (settings.timelineMs) programTimeline = await timelineOf(program, settings);
    } finally {
      await program.relay.stop();
    }
    const floor = await floorOf(measured.copy, settings, program.images);
    const timeline =
      programTimeline === undefined
        ? undefined
        : { program: programTimeline, floor: await floorTimelineOf(measured.copy, settings) };
    return { ...measured.result, floor, timeline };
  } finally {
    await program.images.server.close();
  }
}

const picturesServed = (images: ChatImages) => Object.values(images.served()).reduce((sum, n) => sum + n, 0);

// The copy is kept beside the build, for a look at what MiniBrowser was shown.
async function floorOf(
  copy: string | undefined,
  settings: RunSettings,
  images: ChatImages,
): Promise<RateResult["floor"]> {
  if (copy === undefined) return "no copy of the page";
  mkdirSync(COPIES, { recursive: true });
  writeFileSync(join(COPIES, `relay-${settings.rate}.html`), copy);
  const before = picturesServed(images);
  try {
    const floor = await measureFloor(copy, floorSettings(settings));
    return { ...floor, pictures: picturesServed(images) - before };
  } catch (error) {
    return messageOf(error);
  }
}

const floorSettings = (settings: RunSettings): FloorSettings => ({
  rate: settings.rate,
  idleMs: settings.idleMs,
  loadedMs: settings.floorMs,
});

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function floorTimelineOf(copy: string | undefined, settings: RunSettings): Promise<TimelineFigures | string> {
  if (copy === undefined) return "no copy of the page";
  const file = join(COPIES, `timeline-${settings.rate}-floor.json`);
  return floorTimeline(copy, floorSettings(settings), settings.timelineMs!, file).catch(messageOf);
}

function timelineOf(program: FloodProgram, settings: RunSettings): Promise<TimelineFigures | string> {
  mkdirSync(COPIES, { recursive: true });
  return recordTimeline(program, {
    rate: settings.rate,
    channels: settings.channels,
    senders: settings.senders,
    capacity: settings.capacity,
    maxFillMs: settings.maxFloodMs,
    recordMs: settings.timelineMs!,
    file: join(COPIES, `timeline-${settings.rate}.json`),
  }).catch(messageOf);
}

// The page's collections in the flood, one a line, kept beside the build for a reading of the heap's course.
function keepCollections(settings: RunSettings, heap: HeapFigures): void {
  mkdirSync(COPIES, { recursive: true });
  writeFileSync(join(COPIES, `collections-${settings.rate}.txt`), `${collectionLines(heap.collections).join("\n")}\n`);
}

function profiled(settings: RunSettings, driverPid: number): Promise<string[]> | undefined {
  const pid = webContentPid(driverPid);
  if (!settings.profileMs || pid === undefined) return undefined;
  mkdirSync(COPIES, { recursive: true });
  return profileMainThread(pid, settings.profileMs, join(COPIES, `main-thread-${settings.rate}.perf`));
}

async function measureProgram(
  program: FloodProgram,
  settings: RunSettings,
  progress: (soFar: ProgramResult) => void,
): Promise<{ result: ProgramResult; copy: string | undefined }> {
  const { relay, images } = program;
  const session = relay.program.session;
  const driverPid = relay.program.driverPid;
  const engineLog = () => relay.program.desktop.readLog("webdriver");
  await openTab(program);
  await installProbe(session, KICK_HOST);
  await sleep(2000);
  const bridge = await bridgeCost(session, `${relay.api.origin()}/api/v1/health`, 1000);

  const frames: number[] = [];
  // When each flood marker first entered the DOM (epoch ms), by its number.
  const seen = new Map<number, number>();
  let last: PageSample | undefined;
  // Once the page stops answering (a crash, or a hang the driver gives up on), what is left unmeasured
  // stays so, and the run ends with what it has.
  let failure: string | undefined;
  const sample = async (phase: string): Promise<PageSample | undefined> => {
    if (failure) return undefined;
    try {
      last = await samplePage(session, settings.channels, settings.capacity);
    } catch (error) {
      failure = `${phase}: ${error instanceof Error ? error.message : String(error)}`;
      return undefined;
    }
    frames.push(...last.frames);
    for (const [n, at] of last.seen) if (!seen.has(n)) seen.set(n, at);
    return last;
  };
  const sampleFor = async (ms: number, phase: string) => {
    frames.length = 0;
    for (const end = Date.now() + ms; Date.now() < end && !failure;) {
      await sleep(SAMPLE_MS);
      await sample(phase);
    }
    return failure ? undefined : intervals(frames);
  };

  await sample("before the flood");
  const idleFrames = (await sampleFor(settings.idleMs, "idle")) ?? [];
  if (failure) throw new Error(`the page stopped answering before the flood (${failure})`);
  const start = programUse(driverPid);
  const before = last!;
  const counts = (now: PageSample | undefined): Counts | undefined =>
    now && {
      arrived: now.arrived - before.arrived,
      taken: now.taken - before.taken,
      posts: now.posts === null || before.posts === null ? undefined : now.posts - before.posts,
    };

  const apiBefore = { requests: relay.api.server.requests.length, connections: relay.api.server.connectionsOpened };
  const cpuBefore = process.cpuUsage();
  const logAtStart = engineLog().length;
  const flood = startFlood(relay.kick, settings.rate, { senders: settings.senders, channelEmote: CHANNEL_EMOTE });
  const startedAt = Date.now();
  frames.length = 0;
  let fullAfterMs: number | undefined;
  let full: ProgramUse | undefined;
  let logAtFull: number | undefined;
  let profile: Promise<string[]> | undefined;
  const webPssInFlood: number[] = [];
  const logMarks: LogMark[] = [];
  const latencies = () => [...seen].filter(([n]) => n < flood.sent).map(([n, at]) => at - flood.sentAt[n]!);
  // The figures up to this moment of the flood, or up to its end; those of the time after it are left out.
  const inFlood = (now: PageSample | undefined, endedAt: number, use: ProgramUse): ProgramResult => {
    const cpu = process.cpuUsage(cpuBefore);
    return {
      settings,
      bridge,
      idleFrames,
      loadedFrames: failure ? undefined : intervals(frames),
      fullIdleFrames: undefined,
      sent: flood.sent,
      floodSeconds: (endedAt - startedAt) / 1000,
      atFloodEnd: counts(now),
      afterSettle: undefined,
      drainSeconds: undefined,
      latencies: latencies(),
      fullAfterMs,
      use: { start, full, end: use },
      webPssInFlood,
      heap: heapFigures(engineLog(), logAtStart, logAtFull, flood.sent, logMarks),
      mainThread: undefined,
      images: images.served(),
      api: {
        requests: relay.api.server.requests.length - apiBefore.requests,
        connections: relay.api.server.connectionsOpened - apiBefore.connections,
      },
      fakesCpuSeconds: (cpu.user + cpu.system) / 1e6,
      failure,
    };
  };
  let reportedAt = startedAt;
  for (;;) {
    await sleep(SAMPLE_MS);
    const elapsed = Date.now() - startedAt;
    const now = await sample(`${(elapsed / 1000).toFixed(0)} s into the flood`);
    if (!now) break;
    logMarks.push({ offset: engineLog().length, atS: elapsed / 1000 });
    const use = programUse(driverPid);
    if (fullAfterMs === undefined && now.full) {
      fullAfterMs = elapsed;
      full = use;
      logAtFull = engineLog().length;
      webPssInFlood.length = 0;
      profile = profiled(settings, driverPid);
    }
    webPssInFlood.push(use.web.pssMiB);
    if (process.env.BENCH_VERBOSE) {
      console.error(
        `${(elapsed / 1000).toFixed(0)} s: sent ${flood.sent}, arrived ${now.arrived}, taken ${now.taken}, ` +
          `held ${now.held}, messages ${now.posts}, web ${use.web.pssMiB.toFixed(0)} MiB, CPU s program ` +
          `${use.program.cpuSeconds.toFixed(1)} web ${use.web.cpuSeconds.toFixed(1)} network ` +
          `${use.network.cpuSeconds.toFixed(1)} bench ${((process.cpuUsage().user + process.cpuUsage().system) / 1e6).toFixed(1)}`,
      );
    }
    if (settings.soak) {
      if (Date.now() - reportedAt >= settings.soak.reportMs) {
        reportedAt = Date.now();
        const soFar = inFlood(now, Date.now(), use);
        keepCollections(settings, soFar.heap);
        progress(soFar);
      }
      if (elapsed >= settings.soak.floodMs) break;
    } else if (
      fullAfterMs !== undefined ? elapsed >= fullAfterMs + settings.afterFullMs : elapsed >= settings.maxFloodMs
    ) {
      break;
    }
  }
  flood.stop();
  const stoppedAt = Date.now();
  const end = programUse(driverPid);
  const atFloodEnd = inFlood(await sample("at the flood's end"), stoppedAt, end);
  keepCollections(settings, atFloodEnd.heap);

  frames.length = 0;
  await sleep(Math.max(0, stoppedAt + settings.settleMs - Date.now()));
  const afterSettle = counts(await sample("3 s after the flood"));
  // The second idle baseline begins once nothing is left in processing.
  const drainStart = Date.now();
  while (!failure && last!.arrived > last!.taken && Date.now() - drainStart < settings.maxDrainMs) {
    await sleep(SAMPLE_MS);
    await sample("waiting for the backlog");
  }
  const drained = !failure && last!.arrived <= last!.taken;
  const drainSeconds = (Date.now() - drainStart) / 1000;
  const fullIdleFrames = await sampleFor(settings.idleMs, "idle with full columns");
  const copy = failure ? undefined : await savePageCopy(session, page.scheme).catch(() => undefined);

  const result = {
    ...atFloodEnd,
    mainThread: await profile,
    fullIdleFrames,
    afterSettle,
    drainSeconds: drained ? drainSeconds : undefined,
    latencies: latencies(),
    images: images.served(),
  };
  return { result, copy };
}
