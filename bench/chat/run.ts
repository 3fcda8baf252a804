// Chat benchmark: Kick chat events from many senders through the real hub and parser, beside a bare client
// that reads the same events and makes the same two Moravel requests per message, one after the other.
// Prints messages per second of each and their ratio, and the hub's retained heap per 10,000 messages
// from known senders and from distinct senders: the median of several rounds, each measured between heaps
// settled by forced collections.
import { spawn } from "node:child_process";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import { WebSocket } from "ws";
import { ChatHub } from "../../app/features/relay/hub/ChatHub";
import { ChatLog } from "../../app/features/relay/hub/ChatLog";
import type { ChatHubConfig, FetchFunction, WebSocketConstructor } from "../../app/features/relay/hub/types";

const MESSAGES = Number(process.env.BENCH_MESSAGES ?? 10_000);
const SENDERS = 100;
// Sent in bursts, each waited for, so that neither client opens thousands of sockets at once.
const BURST = 500;
const RATE_TARGET = 0.8;
const HEAP_TARGET_BYTES = 1024 * 1024;

const gc = (globalThis as { gc?: () => void }).gc;
if (!gc) throw new Error("run with node --expose-gc");

const fakes = spawn(process.execPath, ["--import", "tsx", resolve(import.meta.dirname, "fakes_process.ts")], {
  stdio: ["pipe", "pipe", "inherit"],
});
const lines = createInterface({ input: fakes.stdout! });
const nextLine = () => new Promise<string>((done) => lines.once("line", done));
const addresses = JSON.parse(await nextLine()) as Record<string, string>;

const nodeFetch: FetchFunction = (url, init) => fetch(url, init);
const config: ChatHubConfig = {
  Moravel: {
    Socket: { uri: `${addresses.moravel!.replace(/^http/, "ws")}/ws` },
    Api: { uri: addresses.moravel! },
    overloads: { fetchFunction: nodeFetch },
  },
  Kick: {
    Pusher: { uri: `${addresses.pusher}/app/5e0a7c13d9b2f8460c1e?protocol=7&client=js&version=7.6.0&flash=false` },
    Api: { uri: addresses.kick! },
    Emotes: { uri: "https://files.kick.example" },
  },
  Twitch: {
    EventSub: { uri: `${addresses.twitch}/ws` },
    Emotes: { uri: "https://emotes.twitch.example" },
    Avatars: { uri: "https://avatars.twitch.example" },
    overloads: { eventSub: { fetchFunction: nodeFetch, subscriptionUrl: `${addresses.moravel}/api/v2/app/twitch` } },
  },
  SevenTV: { Api: { uri: addresses.seventv! } },
  Assets: { Avatar: { uri: "https://avatar.example" }, Cdn: { uri: "https://cdn.example" } },
  pageFetch: nodeFetch,
};

let received = 0;
let waiting: { count: number; done: () => void } | undefined;
function counted(): void {
  received++;
  if (waiting && received >= waiting.count) waiting.done();
}

// Sends `count` events from `senders` senders (numbered from `offset`) and waits until all were handled.
async function run(count: number, senders: number, offset: number): Promise<number> {
  const start = performance.now();
  for (let sent = 0; sent < count; sent += BURST) {
    const burst = Math.min(BURST, count - sent);
    received = 0;
    const handled = new Promise<void>((done) => (waiting = { count: burst, done }));
    fakes.stdin!.write(`${burst} ${senders} ${offset}\n`);
    await nextLine();
    await handled;
  }
  return (count / (performance.now() - start)) * 1000;
}

// The peer: its own Pusher connection, the two requests per message, nothing else.
async function bareClient(): Promise<WebSocket> {
  const socket = new WebSocket(config.Kick.Pusher.uri);
  await new Promise((done) => socket.once("open", done));
  socket.on("message", async (raw) => {
    const frame = JSON.parse(raw.toString());
    if (frame.event !== "App\\Events\\ChatMessageEvent") return;
    const message = JSON.parse(frame.data);
    await (await fetch(`${addresses.moravel}/api/v1/channel/kick/${message.sender.slug}`)).json();
    await (await fetch(`${addresses.moravel}/api/v1/channel/kick/bench/level/${message.sender.id}`)).json();
    counted();
  });
  socket.send(JSON.stringify({ event: "pusher:subscribe", data: { channel: "chatrooms.1.v2" } }));
  await new Promise((done) => setTimeout(done, 200));
  return socket;
}

const HEAP_ROUNDS = 5;

// The heap once collections free nothing more. A turn of the event loop between them lets the sockets'
// and timers' callbacks that still held garbage finish, so that nothing from before is freed only later.
async function settledHeap(): Promise<number> {
  let heap = Number.POSITIVE_INFINITY;
  for (let collections = 0; collections < 10; collections++) {
    await new Promise((done) => setImmediate(done));
    gc!();
    const now = process.memoryUsage().heapUsed;
    if (now >= heap) return heap;
    heap = now;
  }
  return heap;
}

// What `count` messages from `senders` senders leave on the heap, as the median of several rounds; each
// round's senders are numbered from `offset(round)`.
async function retainedPer(count: number, senders: number, offset: (round: number) => number): Promise<number> {
  const samples: number[] = [];
  for (let round = 0; round < HEAP_ROUNDS; round++) {
    const before = await settledHeap();
    await run(count, senders, offset(round));
    samples.push((await settledHeap()) - before);
  }
  return samples.sort((a, b) => a - b)[Math.floor(HEAP_ROUNDS / 2)]!;
}

const bare = await bareClient();
await run(1000, SENDERS, 0);
const bareRate = await run(MESSAGES, SENDERS, 0);
bare.close();
await new Promise((done) => setTimeout(done, 200));

const hub = new ChatHub(
  config,
  WebSocket as unknown as WebSocketConstructor,
  new ChatLog({ warn: () => {}, error: () => {} }),
);
const channel = hub.getChannel({ platform: "kick", channelId: "c1", chatRoomId: "1", userId: 1, slug: "bench" });
channel.on("chat:message", counted);
await new Promise((done) => setTimeout(done, 500));
await run(1000, SENDERS, 0);
const hubRate = await run(MESSAGES, SENDERS, 0);

const perKnown = await retainedPer(10_000, SENDERS, () => 0);
const perDistinct = await retainedPer(10_000, 10_000, (round) => 1_000_000 * (round + 1));

const ratio = hubRate / bareRate;
const kb = (bytes: number) => `${(bytes / 1024).toFixed(0)} KB`;
console.log(
  `messages per second: hub ${hubRate.toFixed(0)}, bare client ${bareRate.toFixed(0)}, ratio ${ratio.toFixed(2)} (target at least ${RATE_TARGET})`,
);
console.log(
  `retained heap per 10,000 messages from ${SENDERS} known senders: ${kb(perKnown)} (target under ${kb(HEAP_TARGET_BYTES)})`,
);
console.log(`retained heap per 10,000 distinct senders: ${kb(perDistinct)}`);
fakes.kill();
process.exit(ratio >= RATE_TARGET && perKnown < HEAP_TARGET_BYTES ? 0 : 1);
