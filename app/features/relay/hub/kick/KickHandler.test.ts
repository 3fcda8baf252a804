import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ChatHub } from "~/features/relay/hub/ChatHub";
import { ChatLog } from "~/features/relay/hub/ChatLog";
import { NodeWebSocket, chatHubConfig, collect, recordedLog, watchedWebSocket } from "~/test/chatHub";
import { type ChatServices, startChatServices } from "../../../../../fakes/chat/services";
import { kickMessage } from "../../../../../fakes/kick/kick";
import type { PusherConnection } from "../../../../../fakes/kick/kick";
import { moravelEmote } from "../../../../../fakes/moravel/chat";
import { Changes } from "../../../../../fakes/server/changes";
import type { KickChannel } from "./KickHandler";

// One hub over one set of fakes for the file; each test joins chat rooms of its own.
let services: ChatServices;
let hub: ChatHub;
const log = recordedLog();
let mainConnection: PusherConnection;

beforeAll(async () => {
  services = await startChatServices();
  const sockets = new Changes();
  hub = new ChatHub(chatHubConfig(services), watchedWebSocket(sockets), new ChatLog(log.sink));
  await sockets.until(() => hub.kick.socket.isOpen);
  mainConnection = services.kick.connections.at(-1)!;
});
afterAll(() => services.close());

function join(chatRoomId: string, slug = `room${chatRoomId}`) {
  const channel = hub.getChannel({
    platform: "kick",
    channelId: `c${chatRoomId}`,
    chatRoomId,
    userId: Number(chatRoomId),
    slug,
  }) as KickChannel;
  return { channel, ...collect(channel) };
}

const pusher = () => mainConnection;
const subscribed = (chatRoomId: string) =>
  services.kick.changes.until(() => pusher().subscribed.includes(`chatrooms.${chatRoomId}.v2`));

describe("KickHandler live chat", () => {
  it("subscribes a chat room joined before the connection opened once it opens, once per connection", async () => {
    const early = new ChatHub(chatHubConfig(services), NodeWebSocket, new ChatLog({ warn: () => {}, error: () => {} }));
    early.getChannel({ platform: "kick", channelId: "e", chatRoomId: "900", userId: 1, slug: "early" });
    early.getChannel({ platform: "kick", channelId: "e", chatRoomId: "900", userId: 1, slug: "early" });
    await services.kick.changes.until(() => services.kick.connections.at(-1)!.subscribed.length > 0);
    expect(services.kick.connections.at(-1)!.subscribed).toEqual(["chatrooms.900.v2"]);
  });

  it("delivers a chat event with its level, profile and the channel's emotes", async () => {
    services.routes.emotes.set("c1/kick", { body: { emotes: [moravelEmote("pog")] } });
    services.routes.levels.set("room1/501", { body: { exp: 1, level: 3, requiredExp: 9 } });
    services.routes.profiles.set("kick/viewer", {
      body: { badge: { Url: "https://cdn.mv.localhost/b.png", Name: "B" } },
    });
    const { received, until } = join("1");
    await subscribed("1");
    // The channel's Moravel emotes are in its table before its 7TV emotes are asked for.
    await services.seventv.server.changes.until(() =>
      services.seventv.server.requests.some((r) => r.path === "/v3/users/kick/1"),
    );
    services.kick.chat("1", kickMessage({ content: "pog [emote:3:Wave]" }));
    await until((messages) => messages.length === 1);
    expect(received[0]!.extra.level).toEqual({ exp: 1, level: 3, requiredExp: 9 });
    expect(received[0]!.MVUser).toEqual({ badge: { Url: "https://cdn.mv.localhost/b.png", Name: "B" } });
    expect(received[0]!.parts.map((part) => [part.type, part.value])).toEqual([
      ["emote", "pog"],
      ["emote", "Wave"],
    ]);
  });

  it("answers Pusher's ping with a pong and stays connected; drops malformed frames and goes on", async () => {
    const { received, until } = join("2");
    await subscribed("2");
    const connection = pusher();
    const checked = services.kick.ping();
    await services.kick.changes.until(() => connection.pongs > 0);
    expect(connection.pongs).toBe(1);
    const chat = (data: string) =>
      JSON.stringify({ event: "App\\Events\\ChatMessageEvent", channel: "chatrooms.2.v2", data });
    for (const frame of [
      "not json",
      "[1,2]",
      "null",
      JSON.stringify({
        event: "App\\\\Events\\\\ChatMessageEvent",
        channel: "chatrooms.2.v2",
        data: JSON.stringify(kickMessage()),
      }),
      chat("{broken"),
      chat(JSON.stringify(kickMessage({}, { identity: undefined }))),
      chat(
        JSON.stringify({ ...kickMessage(), sender: { id: 1, username: "x", slug: "x", identity: { badges: "none" } } }),
      ),
      JSON.stringify({
        event: "App\\Events\\ChatMessageEvent",
        channel: "chatrooms.999.v2",
        data: JSON.stringify(kickMessage()),
      }),
      JSON.stringify({ event: "pusher:error", data: { code: 4200 } }),
    ])
      services.kick.sendRaw(frame);
    services.kick.chat("2", kickMessage({ id: "after" }));
    await until((messages) => messages.length > 0);
    expect(received.map((m) => m.id)).toEqual(["after"]);
    // Pusher has made its check of the answer to its ping, which closes a connection that gave none.
    await checked;
    expect(connection.socket.readyState).toBe(1);
  });
});

describe("KickChannel.loadHistory", () => {
  it("emits the history oldest first after live messages, keeping failed requests' messages, skipping malformed ones", async () => {
    const { channel, received, until } = join("3");
    await subscribed("3");
    services.routes.levels.set("room3/501", { drop: true });
    const at = (id: string, created_at: string) => kickMessage({ id, created_at });
    services.kick.history("c3", {
      delayMs: 300,
      body: {
        data: {
          messages: [
            at("b", "2026-12-16T10:00:02Z"),
            { broken: true },
            at("a", "2026-12-16T10:00:01Z"),
            at("live", "2026-12-16T10:00:03Z"),
            at("a2", "2026-12-16T10:00:01Z"),
          ],
        },
      },
    });
    channel.loadHistory();
    services.kick.chat("3", at("live", "2026-12-16T10:00:03Z"));
    await until((messages) => messages.length === 5);
    expect(received.map((m) => m.id)).toEqual(["live", "a", "a2", "b", "live"]);
    expect(received[1]!.extra.level).toBeUndefined();
  });

  // A room of each row's own, so that no answer of another row can reach it.
  it.each([
    ["an error page", "41", { status: 500, body: "<html>oops</html>" }],
    ["no message list", "42", { body: { data: {} } }],
    ["a dropped connection", "43", { drop: true }],
  ])("emits nothing for %s, without an uncaught rejection", async (_, id, reply) => {
    const { received } = join(id);
    services.kick.history(`c${id}`, reply);
    // The handler's own promise: once it settles, whatever the answer made has been emitted.
    await hub.kick.loadHistory(id);
    expect(services.kick.server.requests.some((r) => r.path === `/api/v2/channels/c${id}/messages`)).toBe(true);
    expect(received).toEqual([]);
  });
});

describe("KickChannel.sendMessage", () => {
  it("posts the text unchanged through the Moravel fetch and resolves with the answer", async () => {
    const { channel } = join("5");
    services.routes.sendReply = { body: { ok: 1 } };
    await expect(channel.sendMessage("")).resolves.toEqual({ ok: 1 });
    expect(services.routes.sent.at(-1)).toMatchObject({
      body: { broadcaster_user_id: 5, content: "", type: "user" },
      authorization: "Bearer chat-test-token",
    });
  });

  it("writes two error lines and fails when the API refuses", async () => {
    const { channel } = join("6");
    services.routes.sendReply = { status: 403, body: { error: "banned" } };
    log.lines.length = 0;
    await expect(channel.sendMessage("hi")).rejects.toThrow('Failed to send message: {\n  "error": "banned"\n}');
    expect(log.lines.filter((line) => line.includes("send"))).toEqual([
      '[ERROR] Failed to send message: {\n  "error": "banned"\n}',
      '[ERROR] Failed to send message: Error: Failed to send message: {\n  "error": "banned"\n}',
    ]);
  });
});
