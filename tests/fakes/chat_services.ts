import { WebSocket } from "ws";
import type { ChatHubConfig, FetchFunction, WebSocketConstructor } from "../../app/features/relay/hub/types";
import { FakeServer, type RecordedRequest } from "./fake_server";
import { KickFake } from "./kick";
import { addChatRoutes, type ChatRoutes } from "./moravel_chat";
import { SevenTvFake } from "./seventv";
import { TwitchEventSubFake } from "./twitch_eventsub";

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

// Polls the code under test's own state, which reports no change, without moving the fake clock
// (vi.waitFor would advance it). What a fake records is waited for on its `changes` instead. The limit
// is a safety bound only: a loaded machine may take long, and all is well when the check passes early.
const realSetTimeout = globalThis.setTimeout;
export async function eventually(check: () => void, limitMs = 60_000): Promise<void> {
  const end = Date.now() + limitMs;
  for (;;) {
    try {
      return check();
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((resolve) => realSetTimeout(resolve, 10));
    }
  }
}
