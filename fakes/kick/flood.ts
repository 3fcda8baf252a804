import { pace } from "../chat/pace";
import { kickMessage, type KickFake } from "./kick";

// Kick's chat under load: `ratePerSecond` chat events spread evenly over the chat rooms subscribed at the
// moment, round robin, from a pool of distinct senders. Sent on a 10 ms tick, so the rate holds on average
// while any room is subscribed.
// Every message's text starts with its marker ("m" and its number), so that a reader of the page can tell
// which message a row shows and, with `sentAt`, how long it took to get there.
export interface Flood {
  // Events sent so far, in all and per chat room id.
  readonly sent: number;
  readonly sentPerRoom: ReadonlyMap<string, number>;
  // Epoch milliseconds at which each message was handed to the socket, by message number.
  readonly sentAt: readonly number[];
  // Sends `count` more at once, as a stalled connection's backlog arrives when it comes back.
  burst(count: number): void;
  stop(): void;
}

export interface FloodOptions {
  // Distinct senders, each with its own name and so its own avatar address.
  senders?: number;
  // A word of the channel's emote table, used in part of the messages.
  channelEmote?: string;
}

const TICK_MS = 10;
const COLORS = ["#7FDBFF", "#FF4136", "#2ECC40", "#FFDC00", "#B10DC9", "#FF851B", "#39CCCC"];

export const floodMarker = (n: number) => `m${n}`;

export function subscribedRooms(kick: KickFake): string[] {
  const rooms = new Set<string>();
  for (const connection of kick.open) for (const name of connection.subscribed) rooms.add(name.split(".")[1]!);
  return [...rooms];
}

// A third of the senders wear badges, a subscriber's with its months among them.
function badgesOf(i: number): unknown[] {
  if (i % 3 !== 0) return [];
  if (i % 9 === 0) return [{ type: "moderator", text: "Moderator" }];
  if (i % 9 === 3) return [{ type: "subscriber", text: "Subscriber", count: 1 + (i % 24) }];
  return [
    { type: "vip", text: "VIP" },
    { type: "subscriber", text: "Subscriber", count: 3 },
  ];
}

// A quarter of the lines carry one of Kick's emote tokens, a fifth the channel's emote word.
function contentOf(n: number, channelEmote: string | undefined): string {
  const words = [floodMarker(n), "flood", "line"];
  if (n % 4 === 1) words.push(`[emote:${37_000 + (n % 40)}:kickEmote${n % 40}]`);
  if (channelEmote && n % 5 === 2) words.push(channelEmote);
  words.push("and a few more words to wrap");
  return words.join(" ");
}

export function startFlood(kick: KickFake, ratePerSecond: number, options: FloodOptions = {}): Flood {
  const pool = Array.from({ length: options.senders ?? 2000 }, (_, i) => ({
    id: 90_000 + i,
    username: `Flooder${i}`,
    slug: `flooder${i}`,
    identity: { color: COLORS[i % COLORS.length]!, badges: badgesOf(i) },
  }));
  const perRoom = new Map<string, number>();
  const sentAt: number[] = [];
  let sent = 0;
  let rooms: string[] = [];
  const send = () => {
    const room = rooms[sent % rooms.length]!;
    const sender = pool[sent % pool.length]!;
    sentAt[sent] = Date.now();
    kick.chat(
      room,
      kickMessage(
        {
          id: `flood-${sent}`,
          chatroom_id: Number(room),
          content: contentOf(sent, options.channelEmote),
          created_at: new Date().toISOString(),
        },
        sender,
      ),
    );
    perRoom.set(room, (perRoom.get(room) ?? 0) + 1);
    sent++;
  };
  const listening = () => (rooms = subscribedRooms(kick)).length > 0;
  const pacer = pace([{ rate: () => ratePerSecond, listening, send }], TICK_MS);
  return {
    get sent() {
      return sent;
    },
    sentPerRoom: perRoom,
    sentAt,
    burst: (count) => {
      if (!listening()) return;
      for (let i = 0; i < count; i++) send();
    },
    stop: () => pacer.stop(),
  };
}
