// Relay benchmark: the program with one tab of five Kick channels, idle, then 500 chat messages a second
// from the fake Pusher spread evenly over the five rooms for 60 s. Prints the page's frame interval
// (median and p95, idle and loaded), messages stored beside those sent, and the web content process's
// memory at the start, when every channel's list is full and at the end.
import { readFileSync } from "node:fs";
import { memoryOf } from "../startup/memory";
import { startFlood, subscribedRooms } from "../../tests/fakes/kick_flood";
import { descendantsOf, sleep, waitFor } from "../../tests/e2e/processes";
import { kickChannel, navigateInPage, relayProgram } from "../../tests/e2e/relay_program";
import { waitForPath } from "../../tests/e2e/signed_in";
import { installProbe, storedMessages, takeFrames } from "./page_probe";

const RATE = Number(process.env.BENCH_RATE ?? 500);
const IDLE_MS = 10_000;
const LOAD_MS = Number(process.env.BENCH_LOAD_MS ?? 60_000);
const CAP = 1000;
const CHANNELS = 5;

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]! : NaN;
};
const intervals = (times: number[]) => times.slice(1).map((time, i) => time - times[i]!);

function webContentPss(driverPid: number): number {
  const web = descendantsOf(driverPid).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "latin1").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });
  return web.reduce((sum, pid) => sum + memoryOf(pid, false).pssKb, 0);
}

async function main() {
  const channels = Array.from({ length: CHANNELS }, (_, i) => kickChannel(i + 1));
  const relay = await relayProgram({ tabs: [{ id: "bench", channels }], lastSelectedTab: "bench" });
  try {
    const session = relay.program.session;
    await waitFor(() => (subscribedRooms(relay.kick).length === CHANNELS ? true : undefined), 30_000, "the five rooms");
    await navigateInPage(relay, "/app/relay");
    await waitForPath(relay.program, "/app/relay/bench");
    await installProbe(session);
    const memory = () => webContentPss(relay.program.driverPid) / 1024;

    await sleep(2000);
    await takeFrames(session);
    await sleep(IDLE_MS);
    const idle = intervals(await takeFrames(session));
    const atStart = memory();

    const flood = startFlood(relay.kick, RATE);
    const startedAt = Date.now();
    const samples: { at: number; mib: number }[] = [];
    let capsAt: number | undefined;
    const takenBefore = (await storedMessages(session)).taken;
    while (Date.now() - startedAt < LOAD_MS) {
      await sleep(1000);
      const at = Date.now() - startedAt;
      samples.push({ at, mib: memory() });
      const { held, channels: lists } = await storedMessages(session);
      if (capsAt === undefined && lists >= CHANNELS && held >= CAP * CHANNELS) capsAt = at;
    }
    flood.stop();
    const loaded = intervals(await takeFrames(session));
    const floodSeconds = (Date.now() - startedAt) / 1000;
    await sleep(3000);
    const taken = (await storedMessages(session)).taken - takenBefore;
    const atEnd = memory();

    const afterCaps = capsAt === undefined ? [] : samples.filter((s) => s.at > capsAt! && s.at <= capsAt! + 10_000);
    const last = samples.filter((s) => s.at > LOAD_MS - 10_000);
    const mean = (list: { mib: number }[]) => list.reduce((sum, s) => sum + s.mib, 0) / list.length;
    const idleP95 = percentile(idle, 95);
    const loadedP95 = percentile(loaded, 95);
    const ratio = taken / flood.sent;
    const growth = afterCaps.length && last.length ? mean(last) / mean(afterCaps) - 1 : NaN;

    console.log(`\nrelay: one tab of ${CHANNELS} Kick channels, ${RATE} messages/s for ${LOAD_MS / 1000} s`);
    console.log(
      `frame interval idle:   median ${percentile(idle, 50).toFixed(2)} ms, p95 ${idleP95.toFixed(2)} ms (${idle.length} frames)`,
    );
    console.log(
      `frame interval loaded: median ${percentile(loaded, 50).toFixed(2)} ms, p95 ${loadedP95.toFixed(2)} ms (${loaded.length} frames)`,
    );
    console.log(`p95 difference: ${(loadedP95 - idleP95).toFixed(2)} ms (target at most 2 ms)`);
    console.log(
      `messages: sent ${flood.sent} (${(flood.sent / floodSeconds).toFixed(0)}/s), stored ${taken} (${(taken / floodSeconds).toFixed(0)}/s), ratio ${(ratio * 100).toFixed(2)} % (target at least 99 %)`,
    );
    console.log(
      `web content PSS: start ${atStart.toFixed(1)} MiB, caps reached ${capsAt === undefined ? "never" : `at ${(capsAt / 1000).toFixed(0)} s, ${mean(afterCaps).toFixed(1)} MiB over the next 10 s`}, end ${atEnd.toFixed(1)} MiB, last 10 s ${last.length ? mean(last).toFixed(1) : "-"} MiB`,
    );
    console.log(`memory growth after the caps: ${(growth * 100).toFixed(1)} % (target at most 10 %)`);
  } finally {
    await relay.stop();
  }
}

await main();
