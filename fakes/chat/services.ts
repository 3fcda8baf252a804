import { WebSocket } from "ws";
import type { ChatLogSink } from "../../app/features/relay/hub/ChatLog";
import type {
  ChatHubConfig,
  ChatMessage,
  FetchFunction,
  WebSocketConstructor,
} from "../../app/features/relay/hub/types";
import { KickFake } from "../kick/kick";
import { addChatRoutes, type ChatRoutes } from "../moravel/chat";
import { Changes } from "../server/changes";
import { FakeServer, type RecordedRequest } from "../server/fake_server";
import { SevenTvFake } from "../seventv/seventv";
import { TwitchEventSubFake } from "../twitch/eventsub";

export const TEST_TOKEN = "chat-test-token";

// Every service the chat hub talks to, over plain loopback HTTP, for tests and the benchmark in node.
export interface ChatServices {
  moravel: FakeServer;
  routes: ChatRoutes;
  kick: KickFake;
  twitch: TwitchEventSubFake;
  seventv: SevenTvFake;
  // The hub's configuration for these fakes, with the Moravel fetch adding the test token.
  config(overrides?: { moravelFetch?: FetchFunction; pageFetch?: FetchFunction }): ChatHubConfig;
  close(): Promise<void>;
}

export const bearerFetch: FetchFunction = (url, init = {}) =>
  fetch(url, { ...init, headers: { ...init.headers, Authorization: `Bearer ${TEST_TOKEN}` } });

const nodeFetch: FetchFunction = (url, init) => fetch(url, init);

export async function startChatServices(): Promise<ChatServices> {
  const [moravel, kick, twitch, seventv] = await Promise.all([
    FakeServer.start(),
    KickFake.start(),
    TwitchEventSubFake.start(),
    SevenTvFake.start(),
  ]);
  const routes = addChatRoutes({
    server: moravel,
    authorized: (request: RecordedRequest) => request.headers.authorization === `Bearer ${TEST_TOKEN}`,
  });
  routes.eventSub = twitch;
  const api = moravel.origin();
  return {
    moravel,
    routes,
    kick,
    twitch,
    seventv,
    config: ({ moravelFetch = bearerFetch, pageFetch = nodeFetch } = {}) => ({
      Moravel: {
        Socket: { uri: `${api.replace(/^http/, "ws")}/ws` },
        Api: { uri: api },
        overloads: { fetchFunction: moravelFetch },
      },
      Kick: {
        Pusher: { uri: `${kick.pusherUrl}/app/5e0a7c13d9b2f8460c1e?protocol=7&client=js&version=7.6.0&flash=false` },
        Api: { uri: kick.server.origin() },
        Emotes: { uri: "https://files.kick.example" },
      },
      Twitch: {
        EventSub: { uri: `${twitch.url}/ws` },
        Emotes: { uri: "https://emotes.twitch.example" },
        Avatars: { uri: "https://avatars.twitch.example" },
        overloads: { eventSub: { fetchFunction: moravelFetch, subscriptionUrl: `${api}/api/v2/app/twitch` } },
      },
      SevenTV: { Api: { uri: seventv.server.origin() } },
      Assets: { Avatar: { uri: "https://avatar.mv.localhost" }, Cdn: { uri: "https://cdn.mv.localhost" } },
      pageFetch,
    }),
    close: async () => {
      await Promise.all([moravel.close(), kick.close(), twitch.close(), seventv.close()]);
    },
  };
}

// A Kick chat message as Pusher's `data` carries it, with the members the program reads.
export function kickMessage(
  overrides: Record<string, unknown> = {},
  sender: Record<string, unknown> = {},
): Record<string, unknown> {
  return {
    id: "k-1",
    chatroom_id: 77,
    content: "hello [emote:37226:KEKW] world",
    type: "message",
    created_at: "2026-12-16T15:07:00.000Z",
    sender: {
      id: 501,
      username: "Viewer",
      slug: "viewer",
      identity: { color: "#FF00AA", badges: [{ type: "moderator", text: "Moderator" }] },
      ...sender,
    },
    metadata: {},
    ...overrides,
  };
}

// `ws`'s WebSocket for the hub in node, which has none of its own.
export const NodeWebSocket = WebSocket as unknown as WebSocketConstructor;

// The hub's own state (its sockets, what it loads into its tables in the background) reports no change.
// What follows reports it on a `Changes` the test waits on, without a clock.

// `ws`'s WebSocket reporting each event of a socket once the hub has taken it: the hub sets its handlers
// after construction, so they run after this listener, and the report waits for them.
export function watchedWebSocket(changes: Changes): WebSocketConstructor {
  return class extends WebSocket {
    constructor(url: string) {
      super(url);
      for (const type of ["open", "message", "close", "error"] as const)
        this.addEventListener(type, () => queueMicrotask(() => changes.notify()));
    }
  } as unknown as WebSocketConstructor;
}

// Makes `set` on one of the hub's tables (emotes per channel, badges per broadcaster), and on every map
// put into it, report once the entry is stored.
export function reportFilling(table: Map<unknown, unknown>, changes: Changes): void {
  const set = table.set.bind(table);
  table.set = (key, value) => {
    if (value instanceof Map) reportFilling(value, changes);
    set(key, value);
    changes.notify();
    return table;
  };
}

interface MessageSource {
  on(event: "chat:message", listener: (message: ChatMessage) => void): void;
}

// The messages the channels emit, in order, with a wait for a condition on them.
export function collect(...channels: MessageSource[]) {
  const received: ChatMessage[] = [];
  const changes = new Changes();
  for (const channel of channels)
    channel.on("chat:message", (message) => {
      received.push(message);
      changes.notify();
    });
  return { received, until: (check: (received: ChatMessage[]) => boolean) => changes.until(() => check(received)) };
}

// A sink for the hub's log that keeps its lines, with a wait for a condition on them.
export function recordedLog() {
  const lines: string[] = [];
  const changes = new Changes();
  const keep = (line: string) => {
    lines.push(line);
    changes.notify();
  };
  const sink: ChatLogSink = { warn: keep, error: keep };
  return { lines, sink, until: (check: (lines: string[]) => boolean) => changes.until(() => check(lines)) };
}
