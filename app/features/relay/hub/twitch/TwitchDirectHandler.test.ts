import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatHub, MESSAGES_IN_PROCESSING } from "~/features/relay/hub/ChatHub";
import { ChatLog } from "~/features/relay/hub/ChatLog";
import { chatHubConfig, collect, recordedLog, reportFilling, watchedWebSocket } from "~/test/chatHub";
import { type ChatServices, startChatServices } from "../../../../../fakes/chat/services";
import { Changes } from "../../../../../fakes/server/changes";
import { withTimeout } from "../../../../../fakes/server/processes";
import { chatNotification, eventSubFrame, twitchChatEvent } from "../../../../../fakes/twitch/eventsub";
import type { TwitchChannel } from "./TwitchDirectHandler";

let services: ChatServices;
let log: ReturnType<typeof recordedLog>;
beforeEach(async () => {
  services = await startChatServices();
  log = recordedLog();
});
afterEach(async () => {
  await services.close();
  vi.useRealTimers();
});

// A hub whose own state can be waited for: `until(check)` looks again at each event of its sockets and at
// each badge table it stores.
function makeHub() {
  const changes = new Changes();
  const hub = new ChatHub(chatHubConfig(services), watchedWebSocket(changes), new ChatLog(log.sink));
  reportFilling(hub.twitch.channelBadges, changes);
  return { hub, until: (check: () => boolean) => changes.until(check) };
}
const descriptor = (id: string) => ({ platform: "twitch", channelId: id, chatRoomId: id, userId: id, slug: `b${id}` });
const posted = () =>
  services.routes.subscriptions.map(
    (s) => s.body as { condition: { broadcaster_user_id: string }; transport: { session_id: string } },
  );

// The messages a channel emits, with a wait for the first `count` of them.
function listen(channel: TwitchChannel) {
  const { received, until } = collect(channel);
  const first = (count: number) => until((messages) => messages.length >= count);
  return { received, until: (count: number) => withTimeout(first(count), 10_000, `chat message number ${count}`) };
}

// Waits until EventSub holds a subscription to the broadcaster on an open session.
const subscribed = (broadcasterId: string) =>
  withTimeout(
    services.twitch.changes.until(() => services.twitch.open.some((c) => c.subscribed.has(broadcasterId))),
    10_000,
    `the subscription to ${broadcasterId}`,
  );
const postedCount = (count: number) =>
  withTimeout(
    services.moravel.changes.until(() => posted().length >= count),
    10_000,
    `${count} subscription requests`,
  );

describe("TwitchDirectHandler subscriptions", () => {
  it("waits for the first welcome, then posts each listed broadcaster's request with its session", async () => {
    services.twitch.welcomeOnConnect = false;
    const { hub } = makeHub();
    hub.getChannel(descriptor("1"));
    hub.getChannel(descriptor("2"));
    hub.getChannel(descriptor("1"));
    await services.twitch.changes.until(() => services.twitch.open.length === 1);
    services.twitch.welcome();
    await postedCount(2);
    // A request sent before the welcome would have been sent before these, and without their session.
    expect(posted().map((s) => s.condition.broadcaster_user_id)).toEqual(["1", "2"]);
    expect(posted().map((s) => s.transport.session_id)).toEqual(["session-1", "session-1"]);
    expect(services.routes.subscriptions[0]).toMatchObject({
      contentType: "application/json",
      authorization: "Bearer chat-test-token",
      body: {
        type: "channel.chat.message",
        version: "1",
        condition: { broadcaster_user_id: "1", user_id: "1" },
        transport: { method: "websocket", session_id: "session-1" },
      },
    });
  });

  it("posts a broadcaster joined while the connection is down at once with the old session, and again at the next welcome", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { hub, until } = makeHub();
    await until(() => hub.twitch.sessionId === "session-1");
    services.twitch.closeAll();
    await until(() => hub.twitch.socket.state === "closed");
    hub.getChannel(descriptor("7"));
    await postedCount(1);
    expect(posted().map((s) => s.transport.session_id)).toEqual(["session-1"]);
    await vi.advanceTimersByTimeAsync(5000);
    await postedCount(2);
    expect(posted().map((s) => s.transport.session_id)).toEqual(["session-1", "session-2"]);
  });

  it("logs a failed subscription request and reads a refused one without a word", async () => {
    const { hub, until } = makeHub();
    await until(() => hub.twitch.sessionId !== undefined);
    services.routes.subscriptionReply = { status: 400, body: "no" };
    hub.getChannel(descriptor("8"));
    await postedCount(1);
    services.routes.subscriptionReply = { drop: true };
    hub.getChannel(descriptor("9"));
    const failed = (lines: string[]) => lines.filter((line) => line.startsWith("[ERROR] Failed to subscribe: "));
    await log.until((lines) => failed(lines).length > 0);
    expect(failed(log.lines)).toHaveLength(1);
  });
});

describe("TwitchDirectHandler chat", () => {
  it("maps a chat event, stamped with the time it is handled", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-12-16T15:07:08.009Z"));
    services.routes.badges.set("1001", {
      body: { badges: { subscriber: { "12": { image4x: "https://badges.example/sub12" } }, constructor: {} } },
    });
    services.routes.profiles.set("twitch/viewer", { body: { frame: { Url: "https://cdn.mv.localhost/f.png" } } });
    const made = makeHub();
    const { hub } = made;
    const { received, until } = listen(hub.getChannel(descriptor("1001")) as TwitchChannel);
    await made.until(() => hub.twitch.channelBadges.has("1001"));
    await subscribed("1001");
    services.twitch.chat("1001", twitchChatEvent());
    services.twitch.chat(
      "1001",
      twitchChatEvent({
        message_id: "m-2",
        color: "",
        badges: [
          { set_id: "constructor", id: "1" },
          { set_id: "vip", id: "1" },
        ],
      }),
    );
    await until(2);
    expect(received[0]).toEqual({
      id: "m-1",
      type: "chat",
      origin: "twitch",
      createdAt: "2026-12-16T15:07:08.009Z",
      chatRoomId: "1001",
      user: {
        name: "Viewer",
        slug: "viewer",
        color: "#00FF00",
        id: 2002,
        badges: [{ type: "subscriber", text: "subscriber", img: "https://badges.example/sub12" }],
        avatarUrl: "https://avatars.twitch.example/viewer",
      },
      extra: {},
      reactions: {},
      parts: [
        { type: "text", value: "hello " },
        { type: "emote", value: "Kappa", src: "https://emotes.twitch.example/emoticons/v2/25/default/dark/1.0" },
        { type: "text", value: " " },
        { type: "text", value: "@Caster" },
        { type: "text", value: " " },
        { type: "text", value: "Cheer100" },
      ],
      MVUser: { frame: { Url: "https://cdn.mv.localhost/f.png" } },
    });
    expect(received[1]!.createdAt).toBe(received[0]!.createdAt);
    expect(received[1]!.user.color).toBe("#FFFFFF");
    expect(received[1]!.user.badges.map((badge) => badge.img)).toEqual(["", ""]);
  });

  it("drops events it cannot map or for broadcasters never joined, and goes on", async () => {
    const { hub } = makeHub();
    const { received, until } = listen(hub.getChannel(descriptor("1001")) as TwitchChannel);
    await subscribed("1001");
    // EventSub itself sends no chat of a broadcaster the session is not subscribed to.
    for (const broadcaster of ["5555", ""])
      services.twitch.sendRaw(eventSubFrame("notification", chatNotification(broadcaster, twitchChatEvent())));
    services.twitch.chat("1001", twitchChatEvent({ badges: undefined }));
    services.twitch.chat("1001", twitchChatEvent({ message: { text: "x" } }));
    services.twitch.chat("1001", twitchChatEvent({ chatter_user_id: "not a number" }));
    services.twitch.keepalive();
    services.twitch.reconnect();
    services.twitch.sendRaw("{]");
    services.twitch.chat("1001", twitchChatEvent({ message_id: "ok" }));
    await until(1);
    expect(received.map((m) => m.id)).toEqual(["ok"]);
    expect(hub.twitch.sessionId).toBe("session-1");
    // Dropped, not a reason to leave: a close would have let "ok" in only because it was on its way already.
    expect(hub.twitch.socket.isOpen).toBe(true);
    expect(services.twitch.connections).toHaveLength(1);
  });

  it("holds a burst's messages beyond the processing bound until earlier ones are done, and emits them all", async () => {
    // Slow profile answers: without the bound, every message of the burst would be asking at once.
    services.routes.profiles.set("twitch/viewer", { body: {}, delayMs: 1500 });
    const { hub } = makeHub();
    const { received, until } = listen(hub.getChannel(descriptor("1001")) as TwitchChannel);
    await subscribed("1001");
    const burst = MESSAGES_IN_PROCESSING + 88;
    const profileAsks = () => services.moravel.requests.filter((r) => r.path === "/api/v1/channel/twitch/viewer");
    let mostAsking = 0;
    const watched = services.moravel.changes.until(() => {
      const asks = profileAsks();
      mostAsking = Math.max(mostAsking, asks.filter((r) => !services.moravel.answered.has(r)).length);
      return asks.length === burst && asks.every((r) => services.moravel.answered.has(r));
    });
    for (let i = 0; i < burst; i++) services.twitch.chat("1001", twitchChatEvent({ message_id: `m-${i}` }));
    await until(burst);
    await withTimeout(watched, 10_000, "every profile answered");
    expect(mostAsking).toBe(MESSAGES_IN_PROCESSING);
    expect(new Set(received.map((m) => m.id)).size).toBe(burst);
  });

  it("refuses to send without making a request, and logs a failed badge table", async () => {
    services.routes.badges.set("3", { status: 200, body: "<html>" });
    const { hub } = makeHub();
    const before = services.moravel.requests.length;
    await expect(hub.getChannel(descriptor("3")).sendMessage("hi")).rejects.toThrow(
      "Twitch access token is required to send messages",
    );
    await log.until((lines) =>
      lines.some((line) => line.startsWith("[ERROR] Failed to load Twitch badges for channel 3: SyntaxError")),
    );
    expect(
      services.moravel.requests.slice(before).filter((r) => r.method === "POST" && !r.path.includes("eventsub")),
    ).toEqual([]);
  });
});
