import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { chatHubConfig, watchedWebSocket } from "~/test/chatHub";
import { type ChatServices, startChatServices } from "../../../../fakes/chat/services";
import { Changes } from "../../../../fakes/server/changes";
import { withTimeout } from "../../../../fakes/server/processes";
import type { ConnectionChange } from "./ChannelListeners";
import { ChatHub } from "./ChatHub";
import { ChatLog } from "./ChatLog";
import type { ChatMessage } from "./types";

// Fresh fakes for each test, so no other test's hub reconnects to them. Reopen timers run only when a
// test moves the clock (and are dropped after it); the sockets themselves stay real.
let services: ChatServices;
beforeEach(async () => {
  services = await startChatServices();
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(async () => {
  await services.close();
  vi.useRealTimers();
});

const quietLog = () => new ChatLog({ warn: () => {}, error: () => {} });
const kick = (chatRoomId: string, slug = `room${chatRoomId}`) => ({
  platform: "kick",
  channelId: `c${chatRoomId}`,
  chatRoomId,
  userId: 1,
  slug,
});
const twitch = (id: string) => ({ platform: "twitch", channelId: id, chatRoomId: "", userId: id, slug: `b${id}` });

const connectionCounts = () => [
  services.routes.sockets.length,
  services.kick.connections.length,
  services.twitch.connections.length,
];

// A hub whose sockets report their events on `sockets`.
function makeHub() {
  const sockets = new Changes();
  return { hub: new ChatHub(chatHubConfig(services), watchedWebSocket(sockets), quietLog()), sockets };
}

async function openHub() {
  const opened = makeHub();
  const { hub } = opened;
  await opened.sockets.until(
    () => hub.moravelSocket.isOpen && hub.kick.socket.isOpen && hub.twitch.sessionId !== undefined,
  );
  // Each fake counted its connection before it answered the opening.
  expect(connectionCounts()).toEqual([1, 1, 1]);
  return opened;
}

describe("ChatHub", () => {
  it("opens its three connections at once and joins nothing", async () => {
    await openHub();
    expect(services.kick.connections.at(-1)!.subscribed).toEqual([]);
  });

  it("refuses an unsupported platform and a Kick channel without a chat room, after starting the emote loading", async () => {
    const { hub } = await openHub();
    expect(() => hub.getChannel({ ...kick("1"), platform: "youtube" })).toThrow("Unsupported platform: youtube");
    expect(() => hub.getChannel({ ...kick(""), channelId: "nochat" })).toThrow("Kick not configured");
    const paths = () => services.moravel.requests.map((r) => r.path);
    await services.moravel.changes.until(
      () =>
        paths().includes("/api/v2/emotes/channel/c1/youtube") && paths().includes("/api/v2/emotes/channel/nochat/kick"),
    );
  });

  it("gives the same channel object for a chat room joined twice, and Kick sees one subscription", async () => {
    const { hub } = await openHub();
    const first = hub.getChannel(kick("5"));
    expect(hub.getChannel(kick("5"))).toBe(first);
    expect(hub.getChannel(twitch("9"))).toBe(hub.getChannel({ ...twitch("9"), chatRoomId: "9" }));
    await services.kick.changes.until(() => services.kick.connections.at(-1)!.subscribed.length > 0);
    expect(services.kick.connections.at(-1)!.subscribed).toEqual(["chatrooms.5.v2"]);
  });

  it("calls a listener once however often it was added, and forgets the event's set after the last off", () => {
    const channel = makeHub().hub.getChannel(kick("6"));
    const seen: string[] = [];
    const listener = (message: ChatMessage) => seen.push(message.id);
    channel.on("chat:message", listener);
    channel.on("chat:message", listener);
    channel.emit("chat:message", { id: "a" } as ChatMessage);
    channel.off("chat:message", listener);
    channel.off("chat:message", listener);
    channel.emit("chat:message", { id: "b" } as ChatMessage);
    expect(seen).toEqual(["a"]);
    expect(channel.listeners.has("chat:message")).toBe(false);
  });

  it(
    "reopens each connection 5,000 ms after it closes, not before, replaying joins in first-join order",
    { timeout: 30_000 },
    async () => {
      const { hub, sockets } = await openHub();
      hub.getChannel(kick("11"));
      hub.getChannel(kick("10"));
      hub.getChannel(kick("11"));
      hub.getChannel(twitch("21"));
      hub.getChannel(twitch("20"));
      await services.moravel.changes.until(() => services.routes.subscriptions.length >= 2);
      const posted = services.routes.subscriptions.length;
      for (const socket of services.routes.sockets) socket.close();
      services.kick.closeAll();
      services.twitch.closeAll();
      const states = () => [hub.moravelSocket, hub.kick.socket, hub.twitch.socket].map((socket) => socket.state);
      await sockets.until(() => states().every((state) => state === "closed"));
      await vi.advanceTimersByTimeAsync(4999);
      // The client's own state: a socket opened early would read "opening" before the fake could count it.
      expect(states()).toEqual(["closed", "closed", "closed"]);
      await vi.advanceTimersByTimeAsync(1);
      expect(states().every((state) => state !== "closed")).toBe(true);
      await withTimeout(
        services.moravel.changes.until(
          () => services.routes.sockets.length === 2 && services.routes.subscriptions.length === posted + 2,
        ),
        10_000,
        "the Twitch subscriptions made again on the new session",
      );
      await withTimeout(
        services.kick.changes.until(
          () => services.kick.connections.length === 2 && services.kick.connections[1]!.subscribed.length === 2,
        ),
        10_000,
        "the Kick chat rooms joined again on the new connection",
      );
      expect(services.kick.connections[1]!.subscribed).toEqual(["chatrooms.11.v2", "chatrooms.10.v2"]);
      expect(connectionCounts()).toEqual([2, 2, 2]);
      const replayed = services.routes.subscriptions
        .slice(posted)
        .map((s) => s.body as { condition: { broadcaster_user_id: string }; transport: { session_id: string } });
      expect(replayed.map((s) => s.condition.broadcaster_user_id)).toEqual(["21", "20"]);
      expect(replayed.map((s) => s.transport.session_id)).toEqual(
        Array(2).fill(services.twitch.connections.at(-1)!.sessionId),
      );
    },
  );

  // Each protocol's client liveness, with the service stopped (silent, nothing closed) and the clock moved:
  // Pusher pings after the activity timeout and gives the connection up when no pong comes in 30 s;
  // EventSub gives a session up when no keepalive comes in the welcome's timeout (10 s, and 2 s of grace).
  it.each([
    { name: "Kick", channel: kick("31"), silentMs: 120_000 + 30_000 },
    { name: "Twitch", channel: twitch("41"), silentMs: 10_000 + 2000 },
  ])(
    "reconnects a $name connection that goes silent without closing, and tells its channels",
    { timeout: 30_000 },
    async ({ name, channel: descriptor, silentMs }) => {
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
      const { hub, sockets } = await openHub();
      const socket = name === "Kick" ? hub.kick.socket : hub.twitch.socket;
      const fake = name === "Kick" ? services.kick : services.twitch;
      const changes: ConnectionChange[] = [];
      hub.getChannel(descriptor).on("connection", (change) => changes.push(change));
      fake.silent = true;
      await vi.advanceTimersByTimeAsync(silentMs - 1);
      expect([socket.state, changes]).toEqual(["open", []]);
      await vi.advanceTimersByTimeAsync(1);
      expect([socket.state, changes]).toEqual(["closed", [{ state: "lost" }]]);
      fake.silent = false;
      await vi.advanceTimersByTimeAsync(5000);
      await sockets.until(() => socket.isOpen);
      expect(changes).toEqual([{ state: "lost" }, { state: "back", awayMs: 5000 }]);
      expect(fake.connections).toHaveLength(2);
    },
  );

  it("keeps a Pusher connection whose ping is answered", { timeout: 30_000 }, async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const { hub } = await openHub();
    const connection = services.kick.connections.at(-1)!;
    await vi.advanceTimersByTimeAsync(120_000);
    await services.kick.changes.until(() => connection.pings === 1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(hub.kick.socket.isOpen).toBe(true);
    expect(services.kick.connections).toHaveLength(1);
  });
});
