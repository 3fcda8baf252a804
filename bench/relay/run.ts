// Relay benchmark: the program with one tab of five Kick channels under a chat flood from the fake Pusher,
// at each rate of BENCH_RATES (messages a second over all five), each rate on a fresh program. Prints one
// table of frame intervals, messages and their latency, the memory and CPU time of the program's
// processes and the page's JavaScript heap, beside the frames of the floor (MiniBrowser drawing a static
// copy of the page as rows are added at the same rate), with the targets at 500 messages a second. Then
// the burst: BENCH_BURST messages (0: none) at once after a stall, on a program of its own.
// BENCH_SOAK_MINUTES makes it a soak: the first rate alone, its flood that long, the table every 5 minutes.
// Each run lists the page's collections in its flood in build/bench-relay/collections-<rate>.txt.
// BENCH_PROFILE_SECONDS profiles the web content's main thread that long once the rings are full.
// BENCH_TIMELINE_SECONDS records WebKit's timeline of the page that long at each rate, on a second start of
// the program after its measured run, and prints it per frame.
// Durations are settable for quick runs.
import { runBurst } from "./burst_run";
import { type RateResult, runRate } from "./rate_run";
import { burstTable, relayTable, TARGET_RATE } from "./report";
import { timelineTable } from "./timeline_table";

const numbers = (name: string, fallback: string) => (process.env[name] ?? fallback).split(",").map(Number);

const [SOAK_MINUTES] = numbers("BENCH_SOAK_MINUTES", "0");
// None ("BENCH_RATES=") runs the burst alone.
const RATES = numbers("BENCH_RATES", "100,250,500,1000")
  .filter((rate) => rate > 0)
  .slice(0, SOAK_MINUTES ? 1 : undefined);
const [IDLE_MS] = numbers("BENCH_IDLE_MS", "10000");
const [AFTER_FULL_MS] = numbers("BENCH_AFTER_FULL_MS", "20000");
const [MAX_FLOOD_MS] = numbers("BENCH_MAX_FLOOD_MS", "90000");
const [MAX_DRAIN_MS] = numbers("BENCH_MAX_DRAIN_MS", "30000");
const [SENDERS] = numbers("BENCH_SENDERS", "2000");
const [FLOOR_MS] = numbers("BENCH_FLOOR_MS", "20000");
const [BURST] = numbers("BENCH_BURST", "15000");
const [MAX_BURST_MS] = numbers("BENCH_MAX_BURST_MS", "600000");
// Seconds of the web content's main thread to profile once the rings are full (0: none).
const [PROFILE_SECONDS] = numbers("BENCH_PROFILE_SECONDS", "0");
const [TIMELINE_SECONDS] = numbers("BENCH_TIMELINE_SECONDS", "0");
const SOAK_REPORT_MS = 5 * 60_000;
const CHANNELS = 5;
const CAPACITY = 1000;

async function main(): Promise<void> {
  const soak = SOAK_MINUTES ? { floodMs: SOAK_MINUTES! * 60_000, reportMs: SOAK_REPORT_MS } : undefined;
  const targetRate = soak ? RATES[0]! : TARGET_RATE;
  const runs: RateResult[] = [];
  for (const rate of RATES) {
    const startedAt = Date.now();
    const settings = {
      rate,
      channels: CHANNELS,
      senders: SENDERS!,
      idleMs: IDLE_MS!,
      afterFullMs: AFTER_FULL_MS!,
      maxFloodMs: MAX_FLOOD_MS!,
      settleMs: 3000,
      maxDrainMs: MAX_DRAIN_MS!,
      capacity: CAPACITY,
      floorMs: FLOOR_MS!,
      soak,
      profileMs: PROFILE_SECONDS! * 1000,
      timelineMs: TIMELINE_SECONDS! * 1000,
    };
    runs.push(
      await runRate(settings, (soFar) => {
        const minutes = (soFar.floodSeconds / 60).toFixed(0);
        console.log(`\n${minutes} min into the soak:\n${relayTable([soFar], targetRate).lines.join("\n")}`);
      }),
    );
    console.log(`${rate}/s done in ${((Date.now() - startedAt) / 1000).toFixed(0)} s`);
  }
  let passed = true;
  if (runs.length > 0) {
    const table = relayTable(runs, targetRate);
    console.log(`\n${table.lines.join("\n")}`);
    passed = table.passed;
  }
  if (TIMELINE_SECONDS) console.log(`\n${timelineTable(runs, TIMELINE_SECONDS!).lines.join("\n")}`);
  for (const run of runs) {
    if (run.mainThread)
      console.log(
        `\n${run.settings.rate}/s: the web content's main thread once the rings were full\n${run.mainThread.join("\n")}`,
      );
  }
  if (BURST) {
    const burst = burstTable(
      await runBurst({
        count: BURST,
        channels: CHANNELS,
        senders: SENDERS!,
        rate: 50,
        warmMs: 10_000,
        maxMs: MAX_BURST_MS!,
        settleMs: 10_000,
        capacity: CAPACITY,
      }),
    );
    console.log(`\n${burst.lines.join("\n")}`);
    passed &&= burst.passed;
  }
  console.log(passed ? "every target met" : "a target was missed or not run");
}

await main();
