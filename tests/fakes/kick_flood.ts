import { kickMessage } from "./chat_services";
import type { KickFake } from "./kick";

// Kick's chat under load: `ratePerSecond` chat events spread evenly over the chat rooms subscribed at the
// moment, round robin, from a fixed pool of senders. Sent on a 10 ms tick, so the rate holds on average.
export interface Flood {
  // Events sent so far, in all and per chat room id.
  readonly sent: number;
  readonly sentPerRoom: ReadonlyMap<string, number>;
  stop(): void;
}

const TICK_MS = 10;

export function subscribedRooms(kick: KickFake): string[] {
  const rooms = new Set<string>();
  for (const connection of kick.open) for (const name of connection.subscribed) rooms.add(name.split(".")[1]!);
  return [...rooms];
}

export function startFlood(kick: KickFake, ratePerSecond: number, senders = 100): Flood {
  const pool = Array.from({ length: senders }, (_, i) => ({
    id: 90_000 + i,
    username: `Flooder${i}`,
    slug: `flooder${i}`,
    identity: { color: "#7FDBFF", badges: [] },
  }));
  const perRoom = new Map<string, number>();
  // The clock starts when the first room is subscribed, so that no burst makes up for the wait.
  let startedAt: number | undefined;
  let sent = 0;
  const timer = setInterval(() => {
    const rooms = subscribedRooms(kick);
    if (rooms.length === 0) return;
    startedAt ??= performance.now();
    const due = Math.floor(((performance.now() - startedAt) * ratePerSecond) / 1000);
    for (; sent < due; sent++) {
      const room = rooms[sent % rooms.length]!;
      const sender = pool[sent % pool.length]!;
      kick.chat(
        room,
        kickMessage(
          {
            id: `flood-${sent}`,
            chatroom_id: Number(room),
            content: `flood line ${sent}`,
            created_at: new Date().toISOString(),
          },
          sender,
        ),
      );
      perRoom.set(room, (perRoom.get(room) ?? 0) + 1);
    }
  }, TICK_MS);
  return {
    get sent() {
      return sent;
    },
    sentPerRoom: perRoom,
    stop: () => clearInterval(timer),
  };
}
