// What the benchmark reads inside the page, through the driver: frame times from requestAnimationFrame,
// the chat events that reached the page's Kick socket, the messages the message store has taken in, the
// moment each flood message's row first entered the DOM, and the cost of the native bridge. The stores are
// found among the page's own modules (a module imported again by its address is the same instance), so the
// program carries nothing for the benchmark.
import { page } from "../../config/app.json";
import type { PageScripts } from "../../driver/webdriver";

export async function installProbe(session: PageScripts, pusherHost: string): Promise<void> {
  const found = await session.executeAsync<boolean | string>(
    `
    const [pusherHost, handlerName, done] = arguments;
    // Every native call the page makes goes through this one handler, a message carrying one or more calls;
    // the messages are counted, unless the handler cannot be wrapped.
    window.__benchPosts = 0;
    try {
      const handler = window.webkit.messageHandlers[handlerName];
      const post = handler.postMessage.bind(handler);
      handler.postMessage = (message) => { window.__benchPosts++; return post(message); };
      if (handler.postMessage === post) window.__benchPosts = undefined;
    } catch { window.__benchPosts = undefined; }
    window.__benchFrames = [];
    const loop = (time) => { window.__benchFrames.push(performance.timeOrigin + time); requestAnimationFrame(loop); };
    requestAnimationFrame(loop);

    // A flood message's row carries its marker at the start of its text; each time a marker enters the
    // DOM it is noted (epoch ms) until the next sample takes the notes, so that the page holds nothing
    // per message beyond them: the first sight of each is picked out on the benchmark's side.
    window.__benchSeen = [];
    const marker = /\\bm(\\d+) flood line/g;
    new MutationObserver((records) => {
      const now = performance.timeOrigin + performance.now();
      for (const record of records) {
        for (const node of record.addedNodes) {
          for (const match of (node.textContent ?? "").matchAll(marker)) window.__benchSeen.push([Number(match[1]), now]);
        }
      }
    }).observe(document.body, { childList: true, subtree: true });

    // The router's manifest lists every module of the build (the custom scheme's loads leave no
    // resource timing entries).
    const manifest = window.__reactRouterManifest;
    const addresses = new Set([manifest.entry.module, ...manifest.entry.imports, ...Object.values(manifest.routes).flatMap((route) => [route.module, ...(route.imports ?? [])])]);
    // The hub's sockets lie a few fields deep; the Kick one is the socket to the Pusher host.
    const socketsIn = (value, depth, seen) => {
      if (value === null || typeof value !== "object" || seen.has(value) || depth > 4) return [];
      seen.add(value);
      if (value instanceof WebSocket) return [value];
      return Object.values(value).flatMap((field) => socketsIn(field, depth + 1, seen));
    };
    (async () => {
      for (const address of addresses) {
        const module = await import(address).catch((error) => {
          window.__benchErrors = [...(window.__benchErrors ?? []), String(error)];
          return {};
        });
        for (const value of Object.values(module)) {
          const state = typeof value?.getState === "function" ? value.getState() : undefined;
          if (state?.messageHistory instanceof Map) window.__benchMessages = value;
          if (state?.MV3) window.__benchHub = state.MV3;
        }
      }
      const kick = socketsIn(window.__benchHub, 0, new Set()).filter((socket) => new URL(socket.url).hostname === pusherHost);
      window.__benchArrived = 0;
      for (const socket of kick) {
        socket.addEventListener("message", (event) => {
          if (typeof event.data === "string" && event.data.includes("ChatMessageEvent")) window.__benchArrived++;
        });
      }
      done(window.__benchMessages !== undefined && kick.length === 1 ||
        JSON.stringify({ store: window.__benchMessages !== undefined, kickSockets: kick.length, errors: window.__benchErrors }));
    })();
  `,
    pusherHost,
    page.messageHandler,
  );
  if (found !== true) throw new Error(`the probe found no message store or Kick socket in the page: ${found}`);
}

export interface PageSample {
  // Frame times (epoch ms) since the last sample.
  frames: number[];
  // Flood markers that entered the DOM since the last sample, with the time (epoch ms); a marker may be
  // among them again when its row was drawn anew.
  seen: [number, number][];
  // Chat events received on the Kick socket since the probe was installed.
  arrived: number;
  // Every message taken in since the start, dropped ones included; those held now; channels with a log;
  // whether every channel's log is at its capacity.
  taken: number;
  held: number;
  channels: number;
  full: boolean;
  // Messages the page has posted to the native side since the probe was installed, if they could be counted.
  posts: number | null;
}

// Reads and empties what the page collected. A log's capacity is its own when it says one.
export function samplePage(session: PageScripts, channels: number, defaultCapacity: number): Promise<PageSample> {
  return session.execute(
    `
    const [channels, defaultCapacity] = arguments;
    const frames = window.__benchFrames; window.__benchFrames = [];
    const seen = window.__benchSeen; window.__benchSeen = [];
    let taken = 0, held = 0, count = 0, full = true;
    for (const log of window.__benchMessages.getState().messageHistory.values()) {
      taken += log.firstSeq + log.length;
      held += log.length;
      count++;
      if (log.length < (log.capacity ?? defaultCapacity)) full = false;
    }
    return { frames, seen, posts: window.__benchPosts ?? null, arrived: window.__benchArrived, taken, held, channels: count, full: full && count >= channels };
  `,
    channels,
    defaultCapacity,
  );
}

export interface BridgeCost {
  // Sequential round trips of a command that does nothing but answer: median cost (of batch means) and
  // how many a second.
  nullMedianMs: number;
  nullPerSecond: number;
  // The same with `concurrency` calls in flight, as the chat's many requests are.
  concurrentPerSecond: number;
  concurrency: number;
  // One HTTP request over the bridge as the chat's requests go (one call answered whole), sequential.
  httpMedianMs: number;
}

// Runs in the page for about `ms` per part, before the flood.
export async function bridgeCost(
  session: PageScripts,
  httpUrl: string,
  ms: number,
  concurrency = 32,
): Promise<BridgeCost> {
  const cost = await session.executeAsync<BridgeCost | { error: string }>(
    `
    const [bridgeGlobal, httpUrl, ms, concurrency, done] = arguments;
    const bridge = window[bridgeGlobal];
    const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    // The page's clock is coarse (a millisecond in WebKit), so each cost is the mean of a batch of calls.
    const timed = async (call, batch) => {
      const costs = [];
      const started = performance.now();
      const end = started + ms;
      while (performance.now() < end) {
        const start = performance.now();
        for (let i = 0; i < batch; i++) await call();
        costs.push((performance.now() - start) / batch);
      }
      return { median: median(costs), perSecond: (costs.length * batch) / ((performance.now() - started) / 1000) };
    };
    const version = () => bridge.invoke("plugin:app|version", {});
    const http = () =>
      bridge.invoke("plugin:http|fetch", { clientConfig: { method: "GET", url: httpUrl, headers: [], data: null }, respond: true });
    (async () => {
      const single = await timed(version, 50);
      let count = 0;
      const end = performance.now() + ms;
      const lane = async () => { while (performance.now() < end) { await version(); count++; } };
      const started = performance.now();
      await Promise.all(Array.from({ length: concurrency }, lane));
      const concurrentPerSecond = count / ((performance.now() - started) / 1000);
      const request = await timed(http, 10);
      done({ nullMedianMs: single.median, nullPerSecond: single.perSecond, concurrentPerSecond, concurrency, httpMedianMs: request.median });
    })().catch((error) => done({ error: String(error) }));
  `,
    page.bridgeGlobal,
    httpUrl,
    ms,
    concurrency,
  );
  if ("error" in cost) throw new Error(`the bridge's round trips failed: ${cost.error}`);
  return cost;
}
