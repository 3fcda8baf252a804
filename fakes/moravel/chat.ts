import type { WebSocket } from "ws";
import type { FakeServer, RecordedRequest, Reply } from "../server/fake_server";

// What the chat routes need of the Moravel API fake (`MoravelApi` of api.ts): its server and its
// check of a request's token.
export interface MoravelApiCore {
  server: FakeServer;
  authorized(request: RecordedRequest): boolean;
}

export interface KeptRequest {
  body: unknown;
  contentType: string | undefined;
  authorization: string | undefined;
}

export interface ChatRoutes {
  // Answers by "<platform>/<slug>" (profiles), "<slug>/<senderId>" (levels), "<channelId>/<platform>"
  // (emotes) and broadcaster id (badges); unset ones answer 404 with a JSON body.
  profiles: Map<string, Reply>;
  levels: Map<string, Reply>;
  emotes: Map<string, Reply>;
  badges: Map<string, Reply>;
  sendReply: Reply;
  // Acts on each authorized send, as the Moravel API passes it on to Kick; its reply, when it gives one,
  // is the answer in place of `sendReply`.
  onSend?: (sent: KeptRequest) => Reply | void;
  subscriptionReply: Reply;
  sent: KeptRequest[];
  subscriptions: KeptRequest[];
  // Where an accepted subscription is created, as the Moravel API creates it at Twitch; without it every
  // subscription is only recorded.
  eventSub?: { subscribe(sessionId: string, broadcasterId: string): boolean };
  // Moravel's own socket: every connection (reported on the server's changes), and frames sent to each new one.
  sockets: WebSocket[];
  socketFrames: string[];
}

const notFound: Reply = { status: 404, body: { message: "Not found" } };
const unauthorized: Reply = { status: 401, body: { message: "Unauthorized" } };
// Twitch's answer, passed on, for a session that is not connected.
const sessionGone: Reply = {
  status: 400,
  body: {
    error: "Bad Request",
    status: 400,
    message: "websocket transport session does not exist or has already disconnected",
  },
};

interface SubscriptionBody {
  condition?: { broadcaster_user_id?: unknown };
  transport?: { session_id?: unknown };
}

// Creates the subscription at the EventSub fake; false when Twitch would refuse it.
function subscribeAt(eventSub: NonNullable<ChatRoutes["eventSub"]>, body: unknown): boolean {
  const { condition, transport } = (body ?? {}) as SubscriptionBody;
  const sessionId = transport?.session_id;
  const broadcasterId = condition?.broadcaster_user_id;
  return (
    typeof sessionId === "string" && typeof broadcasterId === "string" && eventSub.subscribe(sessionId, broadcasterId)
  );
}

function keep(request: RecordedRequest): KeptRequest {
  let body: unknown;
  try {
    // Read as JSON whatever the Content-Type says.
    body = JSON.parse(request.body);
  } catch {
    body = request.body;
  }
  return { body, contentType: request.headers["content-type"], authorization: request.headers.authorization };
}

// The Moravel API's chat routes and its socket "/ws", added to the API fake's server.
export function addChatRoutes(api: MoravelApiCore): ChatRoutes {
  const routes: ChatRoutes = {
    profiles: new Map(),
    levels: new Map(),
    emotes: new Map(),
    badges: new Map(),
    sendReply: { body: { status: "sent" } },
    subscriptionReply: { status: 202, body: { data: [{ id: "sub", status: "enabled" }] } },
    sent: [],
    subscriptions: [],
    sockets: [],
    socketFrames: [],
  };
  const authorized = (answer: (request: RecordedRequest) => Reply) => (request: RecordedRequest) =>
    api.authorized(request) ? answer(request) : unauthorized;
  const server = api.server;
  server.route(
    "GET",
    "/api/v1/channel/:platform/:slug",
    authorized(({ params }) => routes.profiles.get(`${params.platform}/${params.slug}`) ?? notFound),
  );
  server.route(
    "GET",
    "/api/v1/channel/kick/:slug/level/:id",
    authorized(({ params }) => routes.levels.get(`${params.slug}/${params.id}`) ?? notFound),
  );
  server.route(
    "GET",
    "/api/v2/emotes/channel/:channelId/:platform",
    authorized(({ params }) => routes.emotes.get(`${params.channelId}/${params.platform}`) ?? notFound),
  );
  server.route(
    "GET",
    "/api/v2/twitch/badges/channel/:id",
    authorized(({ params }) => routes.badges.get(params.id!) ?? notFound),
  );
  server.route(
    "POST",
    "/api/v2/app/kick/chat/send",
    authorized((request) => {
      const kept = keep(request);
      routes.sent.push(kept);
      return routes.onSend?.(kept) ?? routes.sendReply;
    }),
  );
  server.route(
    "POST",
    "/api/v2/app/twitch/eventsub/subscriptions",
    authorized((request) => {
      const kept = keep(request);
      routes.subscriptions.push(kept);
      const reply = routes.subscriptionReply;
      const accepted = !reply.drop && (reply.status ?? 200) < 300;
      if (accepted && routes.eventSub && !subscribeAt(routes.eventSub, kept.body)) return sessionGone;
      return reply;
    }),
  );
  server.websocket("/ws", (socket) => {
    routes.sockets.push(socket);
    for (const frame of routes.socketFrames) socket.send(frame);
    server.changes.notify();
  });
  return routes;
}

// A Moravel emote answer entry, its pictures on the CDN at `cdn`.
export function moravelEmote(name: string, nsfw = false, cdn = "https://cdn.mv.localhost"): unknown {
  return { Emote: { Name: name, Url: `${cdn}/emotes/${name}`, NSFW: nsfw } };
}
