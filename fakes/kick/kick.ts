import type { WebSocket } from "ws";
import type { Certificates } from "../server/certificates";
import { Changes } from "../server/changes";
import { FakeServer, type Reply } from "../server/fake_server";

// Kick's Pusher application key and the query the page's client must present.
// The host name Kick's web API and Pusher endpoint are reached under, on a certificate that names it.
export const KICK_HOST = "kick.mv.localhost";
export const PUSHER_KEY = "5e0a7c13d9b2f8460c1e";
export const PUSHER_QUERY = { protocol: "7", client: "js", version: "7.6.0", flash: "false" };
export const CHAT_EVENT = "App\\Events\\ChatMessageEvent";

export interface PusherConnection {
  socket: WebSocket;
  // Pusher channel names subscribed on this connection, in order; an unsubscribe takes its name off and
  // records it in `unsubscribed`.
  subscribed: string[];
  unsubscribed: string[];
  pongs: number;
  // Pings the client sent (each answered with a pong).
  pings: number;
}

// Kick's public web API and its Pusher chat endpoint. Like Kick, it sends no CORS headers.
export class KickFake {
  readonly connections: PusherConnection[] = [];
  // Reported when a connection opens or closes and when it subscribes, unsubscribes or answers a ping.
  readonly changes = new Changes();
  private readonly channelReplies = new Map<string, Reply>();
  private readonly historyReplies = new Map<string, Reply>();
  // A connection that leaves a ping unanswered this long is closed, as Pusher does.
  pongTimeoutMs = 1000;
  // The silence after which a client should ping, as each new connection is told.
  activityTimeoutSeconds = 120;
  // While set, the service neither answers nor sends, and closes nothing: a stopped server whose
  // connections stay open.
  silent = false;

  private constructor(readonly server: FakeServer) {
    server.route(
      "GET",
      "/api/v2/channels/:slug",
      (request) => this.channelReplies.get(request.params.slug!) ?? { status: 404, body: { message: "Not found" } },
    );
    server.route(
      "GET",
      "/api/v2/channels/:channelId/messages",
      (request) =>
        this.historyReplies.get(request.params.channelId!) ?? { status: 404, body: { message: "Not found" } },
    );
    server.websocket(`/app/${PUSHER_KEY}`, (socket, request) => {
      const params = new URL(request.url ?? "/", "http://fake").searchParams;
      if (Object.entries(PUSHER_QUERY).some(([name, value]) => params.get(name) !== value))
        return socket.close(4000, "bad client query");
      const connection: PusherConnection = { socket, subscribed: [], unsubscribed: [], pongs: 0, pings: 0 };
      this.connections.push(connection);
      socket.on("message", (raw) => {
        if (this.silent) return;
        this.receive(connection, raw.toString());
        this.changes.notify();
      });
      socket.on("close", () => this.changes.notify());
      if (!this.silent)
        socket.send(
          JSON.stringify({
            event: "pusher:connection_established",
            data: JSON.stringify({
              socket_id: `${this.connections.length}.1`,
              activity_timeout: this.activityTimeoutSeconds,
            }),
          }),
        );
      this.changes.notify();
    });
  }

  static async start(certificates?: Certificates): Promise<KickFake> {
    return new KickFake(await FakeServer.start(certificates));
  }

  // The services it stands in for, under KICK_HOST.
  services(): { kick_api: string; kick_pusher: string } {
    const origin = this.server.origin(KICK_HOST);
    return { kick_api: origin, kick_pusher: origin.replace(/^https/, "wss") };
  }

  get pusherUrl(): string {
    return `${this.server.scheme === "https" ? "wss" : "ws"}://127.0.0.1:${this.server.port}`;
  }

  // The answer to GET "/api/v2/channels/<slug>" (the subscriber badges).
  channel(slug: string, reply: Reply): this {
    this.channelReplies.set(slug, reply);
    return this;
  }

  // The answer to GET "/api/v2/channels/<channelId>/messages".
  history(channelId: string, reply: Reply): this {
    this.historyReplies.set(channelId, reply);
    return this;
  }

  get open(): PusherConnection[] {
    return this.connections.filter((connection) => connection.socket.readyState === 1);
  }

  // The open connections the service speaks on: none while it is silent.
  private get speaking(): PusherConnection[] {
    return this.silent ? [] : this.open;
  }

  private receive(connection: PusherConnection, raw: string): void {
    let frame: { event?: unknown; data?: { channel?: unknown } };
    try {
      frame = JSON.parse(raw);
    } catch {
      return;
    }
    if (frame.event === "pusher:subscribe" && typeof frame.data?.channel === "string") {
      connection.subscribed.push(frame.data.channel);
      connection.socket.send(
        JSON.stringify({ event: "pusher_internal:subscription_succeeded", channel: frame.data.channel, data: "{}" }),
      );
    }
    if (frame.event === "pusher:unsubscribe" && typeof frame.data?.channel === "string") {
      const name = frame.data.channel;
      connection.subscribed = connection.subscribed.filter((channel) => channel !== name);
      connection.unsubscribed.push(name);
    }
    if (frame.event === "pusher:pong") connection.pongs++;
    if (frame.event === "pusher:ping") {
      connection.pings++;
      connection.socket.send(JSON.stringify({ event: "pusher:pong", data: {} }));
    }
  }

  // A chat message on every open connection subscribed to the room, `data` as a JSON text.
  chat(chatRoomId: string, message: unknown): void {
    const frame = pusherChatFrame(chatRoomId, message);
    const channel = `chatrooms.${chatRoomId}.v2`;
    for (const { socket, subscribed } of this.speaking) if (subscribed.includes(channel)) socket.send(frame);
  }

  // Any text, as it is, on every open connection.
  sendRaw(text: string): void {
    for (const { socket } of this.speaking) socket.send(text);
  }

  // Pings every open connection; one that has not answered within `pongTimeoutMs` is closed. Settles
  // once that check was made.
  ping(): Promise<void> {
    const open = this.speaking;
    for (const { socket } of open) socket.send(JSON.stringify({ event: "pusher:ping", data: {} }));
    const before = open.map(({ pongs }) => pongs);
    return new Promise((resolve) =>
      setTimeout(() => {
        for (const [i, connection] of open.entries())
          if (connection.pongs === before[i]) connection.socket.close(4201, "Pong reply not received");
        resolve();
      }, this.pongTimeoutMs),
    );
  }

  closeAll(): void {
    for (const { socket } of this.open) socket.close();
  }

  close(): Promise<void> {
    return this.server.close();
  }
}

// A chat event on the Pusher channel of a chat room, `data` as a JSON text.
export function pusherChatFrame(chatRoomId: string, message: unknown): string {
  return JSON.stringify({ event: CHAT_EVENT, channel: `chatrooms.${chatRoomId}.v2`, data: JSON.stringify(message) });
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
