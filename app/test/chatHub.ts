// The chat hub in node against the chat fakes: its configuration for them, sockets and tables that report
// what the hub does, and recorders of what it emits and logs.
import { WebSocket } from "ws";
import type { ChatLogSink } from "~/features/relay/hub/ChatLog";
import type { ChatHubConfig, ChatMessage, FetchFunction, WebSocketConstructor } from "~/features/relay/hub/types";
import { type ChatServices, TEST_TOKEN } from "../../fakes/chat/services";
import { Changes } from "../../fakes/server/changes";

export const bearerFetch: FetchFunction = (url, init = {}) =>
  fetch(url, { ...init, headers: { ...init.headers, Authorization: `Bearer ${TEST_TOKEN}` } });

const nodeFetch: FetchFunction = (url, init) => fetch(url, init);

// The hub's configuration for these fakes, with the Moravel fetch adding the test token.
export function chatHubConfig(
  { moravel, kick, twitch, seventv }: ChatServices,
  {
    moravelFetch = bearerFetch,
    pageFetch = nodeFetch,
  }: { moravelFetch?: FetchFunction; pageFetch?: FetchFunction } = {},
): ChatHubConfig {
  const api = moravel.origin();
  return {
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
