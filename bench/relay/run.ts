// Relay benchmark: the program with one tab of five Kick channels under a chat flood from the fake Pusher,
// at each rate of BENCH_RATES (messages a second over all five), each rate on a fresh program. Prints one
// table of frame intervals, messages and their latency, and the memory and CPU time of the program's
// processes, beside the frames of the floor (MiniBrowser drawing a static copy of the page as rows are added
// at the same rate), with the targets at 500 messages a second. Durations are settable for quick runs.
import { type RateResult, runRate } from "./rate_run";
import { relayTable } from "./report";

const numbers = (name: string, fallback: string) => (process.env[name] ?? fallback).split(",").map(Number);

const RATES = numbers("BENCH_RATES", "100,250,500,1000");
const [IDLE_MS] = numbers("BENCH_IDLE_MS", "10000");
const [AFTER_FULL_MS] = numbers("BENCH_AFTER_FULL_MS", "20000");
const [MAX_FLOOD_MS] = numbers("BENCH_MAX_FLOOD_MS", "90000");
const [MAX_DRAIN_MS] = numbers("BENCH_MAX_DRAIN_MS", "30000");
const [SENDERS] = numbers("BENCH_SENDERS", "2000");
const [FLOOR_MS] = numbers("BENCH_FLOOR_MS", "20000");

async function main(): Promise<void> {
  const runs: RateResult[] = [];
  for (const rate of RATES) {
    const startedAt = Date.now();
    runs.push(
      await runRate({
        rate,
        channels: 5,
        senders: SENDERS!,
        idleMs: IDLE_MS!,
        afterFullMs: AFTER_FULL_MS!,
        maxFloodMs: MAX_FLOOD_MS!,
        settleMs: 3000,
        maxDrainMs: MAX_DRAIN_MS!,
        capacity: 1000,
        floorMs: FLOOR_MS!,
      }),
    );
    console.log(`${rate}/s done in ${((Date.now() - startedAt) / 1000).toFixed(0)} s`);
  }
  const table = relayTable(runs);
  console.log(`\n${table.lines.join("\n")}`);
  console.log(table.passed ? "every target met" : "a target was missed or not run");
}

await main();
