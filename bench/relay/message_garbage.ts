// What one chat message allocates on the page's JavaScript heap once the columns are full: the relay
// bench's program (one tab of five Kick channels), its engine logging each collection (JSC_logGC), flooded
// at BENCH_RATE messages a second until every ring is full, then measured over BENCH_ROUNDS windows of
// BENCH_WINDOW_SECONDS each, on the same program. Printed in KiB per message (and per second) for each
// window, then the median per message. Shorter than `make bench-relay`, and without its probe of the page,
// so that a change to the page's script can be measured in turns with the build before it.
//
// The figure is what the engine says the page's heap allocated in the cycles its collections in the window
// ended (see heap_log.ts).
import { startFlood } from "../../fakes/kick/flood";
import { sleep } from "../../fakes/server/processes";
import { CHANNEL_EMOTE, floodProgram, openTab } from "./flood_program";
import { HEAP_LOG_ENVIRONMENT, heapFigures } from "./heap_log";

const setting = (name: string, fallback: number) => Number(process.env[name] ?? fallback);
const RATE = setting("BENCH_RATE", 250);
const ROUNDS = setting("BENCH_ROUNDS", 4);
const WINDOW_MS = setting("BENCH_WINDOW_SECONDS", 20) * 1000;
const SENDERS = setting("BENCH_SENDERS", 2000);
const CHANNELS = 5;
const CAPACITY = 1000;
// Until the rings are full at the flood's rate, and a few seconds more for the messages still in
// processing; a low rate measured sooner (the rings part full) gives what one publication costs.
const FILL_MS = setting("BENCH_FILL_SECONDS", (CHANNELS * CAPACITY) / RATE + 3) * 1000;

async function main(): Promise<void> {
  const program = await floodProgram(CHANNELS, { environment: HEAP_LOG_ENVIRONMENT });
  try {
    const { relay } = program;
    const engineLog = () => relay.program.desktop.readLog("webdriver");
    await openTab(program);
    await sleep(2000);
    const flood = startFlood(relay.kick, RATE, { senders: SENDERS, channelEmote: CHANNEL_EMOTE });
    try {
      await sleep(FILL_MS);
      const figures: number[] = [];
      for (let round = 0; round < ROUNDS; round++) {
        const start = engineLog().length;
        const sentBefore = flood.sent;
        await sleep(WINDOW_MS);
        const messages = flood.sent - sentBefore;
        const figure = heapFigures(engineLog(), start, undefined, messages).allocatedPerMessageKiB ?? 0;
        const allocated = figure * messages;
        console.log(
          `window ${round + 1}: ${figure.toFixed(1)} KiB per message, ${(allocated / (WINDOW_MS / 1000)).toFixed(0)} KiB/s`,
        );
        figures.push(figure);
      }
      const median = figures.sort((x, y) => x - y)[Math.floor(figures.length / 2)]!;
      console.log(`${RATE}/s: ${median.toFixed(1)} KiB per message (median of ${ROUNDS})`);
    } finally {
      flood.stop();
    }
  } finally {
    await program.relay.stop();
    await program.images.server.close();
  }
}

await main();
