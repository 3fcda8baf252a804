// The pages a user lives on: the signed-in program from launch to its Home page painted, idle on Home, and
// idle on a relay tab of five columns whose rings a flood has filled; each page is saved as a static copy
// for MiniBrowser to show beside it.
import { page } from "../../config/app.json";
import type { Launched } from "../../driver/harness";
import { startFlood } from "../../fakes/kick/flood";
import { KICK_HOST } from "../../fakes/kick/kick";
import type { ChatImages } from "../../fakes/pictures/chat_images";
import { sleep, waitFor } from "../../fakes/server/processes";
import { CHANNEL_EMOTE, floodProgram, openTab } from "../relay/flood_program";
import { installProbe, samplePage } from "../relay/page_probe";
import { memoryOf } from "./memory";
import { savePageCopy } from "./page_copy";

const CHANNELS = 5;
const CAPACITY = 1000;
const FILL_RATE = 200;
const FILL_LIMIT_MS = 120_000;

export interface PagesSample {
  homePaintMs: number;
  homePssKb: number;
  relayPssKb: number;
  copies: { home: string; relay: string };
  // The pictures the relay copy names; the caller closes it once the copy has been shown.
  images: ChatImages;
}

// Installed on the first page, before the boot stages move on: resolves with the epoch time of the frame
// after the one in which Home's content first stood in the DOM, so the page had been painted by then.
const WATCH_HOME = `
  window.__benchHomePainted = new Promise((resolve) => {
    const shown = () => location.pathname === "/app" && [...document.querySelectorAll("h2")].some((h) => h.textContent === "Quick Links");
    const check = () => {
      if (!shown()) return;
      observer.disconnect();
      requestAnimationFrame(() => requestAnimationFrame((time) => resolve(performance.timeOrigin + time)));
    };
    const observer = new MutationObserver(check);
    observer.observe(document, { childList: true, subtree: true });
    check();
  });
`;

async function homePaintedAt(program: Launched): Promise<number> {
  const at = await program.session.executeAsync<number | null>(
    "const done = arguments[0]; if (window.__benchHomePainted) window.__benchHomePainted.then(done); else done(null);",
  );
  if (at === null) throw new Error("the Home page's paint was not watched: the page was loaded again after launch");
  return at;
}

// Fills every column's ring from the fake Pusher and waits until nothing is left in processing.
async function fillColumns(program: Launched, flood: () => ReturnType<typeof startFlood>): Promise<void> {
  await installProbe(program.session, KICK_HOST);
  const running = flood();
  try {
    await waitFor(
      async () => ((await samplePage(program.session, CHANNELS, CAPACITY)).full ? true : undefined),
      FILL_LIMIT_MS,
      "five full columns",
    );
  } finally {
    running.stop();
  }
  await waitFor(
    async () => {
      const sample = await samplePage(program.session, CHANNELS, CAPACITY);
      return sample.arrived <= sample.taken ? true : undefined;
    },
    FILL_LIMIT_MS,
    "the flood's last messages",
  );
}

export async function measurePages(idleMs: number): Promise<PagesSample> {
  const program = await floodProgram(CHANNELS, { afterLaunch: (launched) => launched.session.execute(WATCH_HOME) });
  const { relay, images } = program;
  try {
    const launched = relay.program;
    const homePaintMs = (await homePaintedAt(launched)) - launched.launchedAt;
    await sleep(idleMs);
    const homePssKb = memoryOf(launched.driverPid, true).pssKb;
    const home = await savePageCopy(launched.session, page.scheme);

    await openTab(program);
    await fillColumns(launched, () => startFlood(relay.kick, FILL_RATE, { channelEmote: CHANNEL_EMOTE }));
    await sleep(idleMs);
    const relayPssKb = memoryOf(launched.driverPid, true).pssKb;
    const relayCopy = await savePageCopy(launched.session, page.scheme);
    return { homePaintMs, homePssKb, relayPssKb, copies: { home, relay: relayCopy }, images };
  } catch (error) {
    await images.server.close();
    throw error;
  } finally {
    await relay.stop();
  }
}
