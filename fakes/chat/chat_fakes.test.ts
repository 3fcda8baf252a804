import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { WebSocket } from "ws";
import { PUSHER_KEY, pusherChatFrame } from "../kick/kick";
import { kickMessage } from "../kick/kick";
import { FakeServer } from "../server/fake_server";
import { sleep } from "../server/processes";
import { chatNotification, eventSubFrame, twitchChatEvent } from "../twitch/eventsub";
import { type ChatServices, TEST_TOKEN, startChatServices } from "./services";

interface Frame {
  metadata?: { message_type?: string; message_timestamp?: string };
  payload?: { session?: { id?: string; keepalive_timeout_seconds?: number; reconnect_url?: string } };
  event?: string;
  channel?: string;
}

// A client of one socket: every frame it received, each with its arrival time, and its close.
function client(url: string) {
  const socket = new WebSocket(url);
  const frames: { frame: Frame; at: number }[] = [];
  const waiters: { match: (frame: Frame) => boolean; resolve: (frame: Frame) => void }[] = [];
  socket.on("message", (data) => {
    const frame = JSON.parse(String(data)) as Frame;
    frames.push({ frame, at: Date.now() });
    for (const waiter of waiters.filter((candidate) => candidate.match(frame))) {
      waiters.splice(waiters.indexOf(waiter), 1);
      waiter.resolve(frame);
    }
  });
  const closed = new Promise<{ code: number; reason: string; at: number }>((resolve) =>
    socket.on("close", (code, reason) => resolve({ code, reason: String(reason), at: Date.now() })),
  );
  // The next frame that matches, or one already received.
  const next = (match: (frame: Frame) => boolean) => {
    const seen = frames.find(({ frame }) => match(frame));
    return seen ? Promise.resolve(seen.frame) : new Promise<Frame>((resolve) => waiters.push({ match, resolve }));
  };
  const ofType = (type: string) => next((frame) => frame.metadata?.message_type === type);
  const types = () => frames.map(({ frame }) => frame.metadata?.message_type);
  return { socket, frames, closed, next, ofType, types };
}

let services: ChatServices;
beforeEach(async () => {
  services = await startChatServices();
});
afterEach(() => services.close());

describe("the EventSub fake", () => {
  const eventSub = () => client(`${services.twitch.url}/ws`);
  const subscribe = (sessionId: string, broadcasterId: string) =>
    fetch(`${services.moravel.origin()}/api/v2/app/twitch/eventsub/subscriptions`, {
      method: "POST",
      headers: { Authorization: `Bearer ${TEST_TOKEN}`, "Content-Type": "application/json" },
      body: JSON.stringify({
        type: "channel.chat.message",
        version: "1",
        condition: { broadcaster_user_id: broadcasterId, user_id: broadcasterId },
        transport: { method: "websocket", session_id: sessionId },
      }),
    });
  const sessionOf = async (connection: ReturnType<typeof client>) =>
    (await connection.ofType("session_welcome")).payload!.session!.id!;

  it("closes a session left without a subscription with 4003 and keeps a subscribed one", async () => {
    services.twitch.unusedTimeoutMs = 300;
    const used = eventSub();
    expect((await subscribe(await sessionOf(used), "1001")).status).toBe(202);
    const unused = eventSub();
    const welcomed = await unused.ofType("session_welcome");
    const { code, reason, at } = await unused.closed;
    expect([code, reason]).toEqual([4003, "Connection unused"]);
    expect(at - unused.frames[0]!.at).toBeGreaterThanOrEqual(250);
    expect(welcomed.payload!.session!.id).not.toBe(await sessionOf(used));
    // The subscribed session was welcomed first, so its time ran out before this one's.
    expect(used.socket.readyState).toBe(WebSocket.OPEN);
  });

  it("refuses a subscription for a session that is not connected", async () => {
    const response = await subscribe("session-404", "1001");
    expect(response.status).toBe(400);
    expect(services.routes.subscriptions).toHaveLength(1);
  });

  it("closes a client that sends anything with 4001", async () => {
    const connection = eventSub();
    await connection.ofType("session_welcome");
    connection.socket.send("{}");
    expect(await connection.closed).toMatchObject({ code: 4001, reason: "Client sent inbound traffic" });
  });

  it("sends a keepalive after each announced interval without another message", async () => {
    services.twitch.keepaliveSeconds = 0.2;
    const connection = eventSub();
    const welcome = await connection.ofType("session_welcome");
    expect(welcome.payload!.session!.keepalive_timeout_seconds).toBe(0.2);
    await subscribe(welcome.payload!.session!.id!, "1001");
    await connection.ofType("session_keepalive");
    // Halfway to the next one: a keepalive kept on its own beat would then come too soon after the line.
    await sleep(100);
    services.twitch.chat("1001", twitchChatEvent());
    const types = connection.types;
    // A keepalive after the chat line, however many came before it on a slow machine.
    const chat = () => types().indexOf("notification");
    await connection.next(() => chat() > 0 && types().lastIndexOf("session_keepalive") > chat());
    expect(types()[0]).toBe("session_welcome");
    expect(chat()).toBeGreaterThan(1);
    expect(
      types()
        .slice(1, chat())
        .every((type) => type === "session_keepalive"),
    ).toBe(true);
    expect(types()[chat() + 1]).toBe("session_keepalive");
    // Timed when the fake sent each one, which a busy test process cannot shorten by reading a frame late.
    const sent = connection.frames.map(({ frame }) => Date.parse(frame.metadata!.message_timestamp!));
    const quiet = types().flatMap((type, i) => (type === "session_keepalive" ? [sent[i]! - sent[i - 1]!] : []));
    expect(quiet.filter((gap) => gap < 190)).toEqual([]);
  });

  it("sends chat only to the sessions subscribed to its broadcaster", async () => {
    const [one, two] = [eventSub(), eventSub()];
    await subscribe(await sessionOf(one), "1");
    await subscribe(await sessionOf(two), "2");
    services.twitch.chat("1", twitchChatEvent({ message_id: "for-1" }));
    services.twitch.chat("2", twitchChatEvent({ message_id: "for-2" }));
    await one.ofType("notification");
    // Each socket keeps its order: had "for-1" gone to the second session, it would have come first.
    const second = await two.ofType("notification");
    expect(second).toMatchObject({ payload: { event: { message_id: "for-2" } } });
    expect(one.types().filter((type) => type === "notification")).toHaveLength(1);
  });

  it("sends session_reconnect on request and closes the old connection with 4004 after its grace time", async () => {
    services.twitch.reconnectGraceMs = 200;
    const connection = eventSub();
    const session = await sessionOf(connection);
    await subscribe(session, "1");
    services.twitch.reconnect();
    const reconnect = await connection.ofType("session_reconnect");
    expect(reconnect.payload!.session).toMatchObject({ id: session, status: "reconnecting" });
    expect(reconnect.payload!.session!.reconnect_url).toMatch(/^ws:\/\/127\.0\.0\.1:\d+\/ws\?/);
    expect(await connection.closed).toMatchObject({ code: 4004, reason: "Reconnect grace time expired" });
  });
});

describe("the Pusher fake", () => {
  it("records an unsubscribe and sends that room nothing more", async () => {
    const connection = client(
      `${services.kick.pusherUrl}/app/${PUSHER_KEY}?protocol=7&client=js&version=7.6.0&flash=false`,
    );
    await connection.next((frame) => frame.event === "pusher:connection_established");
    const send = (event: string, channel: string) =>
      connection.socket.send(JSON.stringify({ event, data: { channel } }));
    const subscribed = (name: string) =>
      connection.next((frame) => frame.event === "pusher_internal:subscription_succeeded" && frame.channel === name);
    send("pusher:subscribe", "chatrooms.1.v2");
    send("pusher:subscribe", "chatrooms.2.v2");
    await subscribed("chatrooms.2.v2");
    send("pusher:unsubscribe", "chatrooms.1.v2");
    // Subscribing again after the unsubscribe is the sign that the fake has read it.
    send("pusher:subscribe", "chatrooms.3.v2");
    await subscribed("chatrooms.3.v2");
    expect(services.kick.connections[0]).toMatchObject({
      subscribed: ["chatrooms.2.v2", "chatrooms.3.v2"],
      unsubscribed: ["chatrooms.1.v2"],
    });
    services.kick.chat("1", kickMessage({ id: "gone" }));
    services.kick.chat("2", kickMessage({ id: "kept" }));
    await connection.next(
      (frame) => frame.channel === "chatrooms.2.v2" && frame.event !== "pusher_internal:subscription_succeeded",
    );
    expect(connection.frames.filter(({ frame }) => frame.channel === "chatrooms.1.v2")).toHaveLength(1);
  });
});

describe("the HTTP fake", () => {
  it("keeps a request body as the bytes that came", async () => {
    const server = await FakeServer.start();
    try {
      server.route("POST", "/upload", { status: 204 });
      const bytes = Uint8Array.from([0xff, 0xd8, 0x00, 0xc3, 0x28, 0x80]);
      await fetch(`${server.origin()}/upload`, { method: "POST", body: bytes });
      expect([...server.requests[0]!.bytes]).toEqual([...bytes]);
    } finally {
      await server.close();
    }
  });
});

// Every leaf path of a JSON value ("a.b", lists as "a[]"), sorted, without repeats.
function paths(value: unknown, prefix = ""): string[] {
  if (Array.isArray(value)) return [...new Set(value.flatMap((item) => paths(item, `${prefix}[]`)))].sort();
  if (value !== null && typeof value === "object")
    return [
      ...new Set(Object.entries(value).flatMap(([key, item]) => paths(item, prefix ? `${prefix}.${key}` : key))),
    ].sort();
  return [prefix];
}

// Each builder carries exactly the fields the program reads (first list) and the service's other fields
// that its messages carry too (second list): a renamed or missing field the program reads fails here, not in
// a test that passes against a fake the real service does not resemble.
describe("the chat fakes' message builders", () => {
  it.each([
    {
      name: "Twitch's chat event",
      built: twitchChatEvent(),
      read: [
        "broadcaster_user_id",
        "message_id",
        "color",
        "chatter_user_id",
        "chatter_user_login",
        "chatter_user_name",
        "badges[].set_id",
        "badges[].id",
        "message.fragments[].type",
        "message.fragments[].text",
        "message.fragments[].emote.id",
      ],
      others: [
        "badges[].info",
        "broadcaster_user_login",
        "broadcaster_user_name",
        "channel_points_custom_reward_id",
        "cheer",
        // null on the fragments of other types
        "message.fragments[].cheermote",
        "message.fragments[].cheermote.bits",
        "message.fragments[].cheermote.prefix",
        "message.fragments[].cheermote.tier",
        "message.fragments[].emote",
        "message.fragments[].emote.emote_set_id",
        "message.fragments[].emote.format[]",
        "message.fragments[].emote.owner_id",
        "message.fragments[].mention",
        "message.fragments[].mention.user_id",
        "message.fragments[].mention.user_login",
        "message.fragments[].mention.user_name",
        "message.text",
        "message_type",
        "reply",
      ],
    },
    {
      name: "EventSub's notification",
      built: JSON.parse(eventSubFrame("notification", chatNotification("1", null))),
      read: [
        "metadata.message_type",
        "payload.subscription.type",
        "payload.subscription.condition.broadcaster_user_id",
        "payload.event",
      ],
      others: [
        "metadata.message_id",
        "metadata.message_timestamp",
        "payload.subscription.condition.user_id",
        "payload.subscription.cost",
        "payload.subscription.created_at",
        "payload.subscription.id",
        "payload.subscription.status",
        "payload.subscription.transport.method",
        "payload.subscription.transport.session_id",
        "payload.subscription.version",
      ],
    },
    {
      name: "Kick's chat message",
      built: kickMessage({
        metadata: { original_message: { id: "o", content: "c" }, original_sender: { id: 1, username: "u" } },
      }),
      read: [
        "id",
        "content",
        "created_at",
        "sender.id",
        "sender.username",
        "sender.slug",
        "sender.identity.color",
        "sender.identity.badges[].type",
        "sender.identity.badges[].text",
        "metadata.original_message.id",
        "metadata.original_message.content",
        "metadata.original_sender.id",
        "metadata.original_sender.username",
      ],
      others: ["chatroom_id", "type"],
    },
    {
      name: "Pusher's chat event",
      built: JSON.parse(pusherChatFrame("7", {})),
      read: ["event", "channel", "data"],
      others: [],
    },
  ])("$name", ({ built, read, others }) => {
    expect(paths(built)).toEqual([...read, ...others].sort());
  });
});
