// The relay benchmark's burst: the program's tab under a light flood, then the backlog of a stalled Pusher
// connection arriving at once (as 5 minutes at 50 messages a second leave it), timed until every message
// of it is stored, with the program's memory before it and once it has settled after it.
import { startFlood } from "../../fakes/kick/flood";
import { KICK_HOST } from "../../fakes/kick/kick";
import { sleep } from "../../fakes/server/processes";
import { CHANNEL_EMOTE, floodProgram, openTab } from "./flood_program";
import { installProbe, samplePage } from "./page_probe";
import { programUse, type ProgramUse } from "./program_processes";

export interface BurstSettings {
  count: number;
  channels: number;
  senders: number;
  // The flood before the stall, and how long it runs.
  rate: number;
  warmMs: number;
  // How long the burst may take to be stored, and how long the memory is given to settle after it.
  maxMs: number;
  settleMs: number;
  capacity: number;
}

export interface BurstResult {
  settings: BurstSettings;
  // Seconds from the burst's sending until every message of it was stored, if it came to that.
  storedAfterS: number | undefined;
  // Stored of the burst when the wait ended.
  stored: number;
  before: ProgramUse;
  after: ProgramUse;
  failure: string | undefined;
}

const SAMPLE_MS = 250;

export async function runBurst(settings: BurstSettings): Promise<BurstResult> {
  const program = await floodProgram(settings.channels);
  const { relay } = program;
  try {
    await openTab(program);
    const session = relay.program.session;
    await installProbe(session, KICK_HOST);
    const taken = async () => (await samplePage(session, settings.channels, settings.capacity)).taken;
    const flood = startFlood(relay.kick, settings.rate, { senders: settings.senders, channelEmote: CHANNEL_EMOTE });
    await sleep(settings.warmMs);
    flood.stop();
    // What the light flood left in processing is stored before the burst is counted.
    let before = await taken();
    for (const end = Date.now() + 10_000; Date.now() < end;) {
      await sleep(SAMPLE_MS);
      const now = await taken();
      if (now === before) break;
      before = now;
    }
    const useBefore = programUse(relay.program.driverPid);
    const sentAt = Date.now();
    flood.burst(settings.count);
    let stored = 0;
    let storedAfterS: number | undefined;
    let failure: string | undefined;
    try {
      while (Date.now() - sentAt < settings.maxMs) {
        await sleep(SAMPLE_MS);
        stored = (await taken()) - before;
        if (stored >= settings.count) {
          storedAfterS = (Date.now() - sentAt) / 1000;
          break;
        }
      }
    } catch (error) {
      failure = error instanceof Error ? error.message : String(error);
    }
    await sleep(settings.settleMs);
    return {
      settings,
      storedAfterS,
      stored,
      before: useBefore,
      after: programUse(relay.program.driverPid),
      failure,
    };
  } finally {
    await relay.stop();
    await program.images.server.close();
  }
}
