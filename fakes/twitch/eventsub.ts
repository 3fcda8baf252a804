import type { WebSocket } from "ws";
import type { Certificates } from "../server/certificates";
import { Changes } from "../server/changes";
import { FakeServer } from "../server/fake_server";

// The host name EventSub is reached under, on a certificate that names it.
export const EVENTSUB_HOST = "eventsub.mv.localhost";

// The service runs on its own clock, whatever clock a test gives the code it drives.
const { setTimeout: realSetTimeout, clearTimeout: realClearTimeout } = globalThis;

export interface EventSubConnection {
  socket: WebSocket;
  sessionId: string;
  openedAt: number;
  // Broadcaster ids with a "channel.chat.message" subscription on this session.
  subscribed: Set<string>;
  // The close code and reason the service gave, once it closed the connection.
  closedWith?: { code: number; reason: string };
  timers: Set<ReturnType<typeof setTimeout>>;
  keepalive?: ReturnType<typeof setTimeout>;
}

// Twitch's EventSub WebSocket endpoint at "/ws", with the rules Twitch enforces: a welcome with a fresh
// session id on each connection; a session with no subscription this long after its welcome is closed
// with 4003; a client that sends anything is closed with 4001; a keepalive after each announced interval
// without another message; chat only to the sessions subscribed to its broadcaster; and on request a
// "session_reconnect", after which the old connection is closed with 4004 once its grace time is over.
export class TwitchEventSubFake {
  readonly connections: EventSubConnection[] = [];
  // Reported when a connection opens or closes and when a subscription is made.
  readonly changes = new Changes();
  // Whether a new connection is welcomed at once.
  welcomeOnConnect = true;
  keepaliveSeconds = 10;
  unusedTimeoutMs = 10_000;
  reconnectGraceMs = 30_000;
  // While set, nothing is sent, keepalives neither, and nothing is closed: a stopped server whose
  // connections stay open.
  silent = false;

  private constructor(readonly server: FakeServer) {
    server.websocket("/ws", (socket) => {
      const connection: EventSubConnection = {
        socket,
        sessionId: `session-${this.connections.length + 1}`,
        openedAt: Date.now(),
        subscribed: new Set(),
        timers: new Set(),
      };
      this.connections.push(connection);
      socket.on("message", () => this.closeWith(connection, 4001, "Client sent inbound traffic"));
      socket.on("close", () => {
        this.forget(connection);
        this.changes.notify();
      });
      if (this.welcomeOnConnect) this.welcome(connection);
      this.changes.notify();
    });
  }

  static async start(certificates?: Certificates): Promise<TwitchEventSubFake> {
    return new TwitchEventSubFake(await FakeServer.start(certificates));
  }

  // The service it stands in for, under EVENTSUB_HOST.
  services(): { twitch_eventsub: string } {
    return { twitch_eventsub: this.server.origin(EVENTSUB_HOST).replace(/^https/, "wss") };
  }

  get url(): string {
    return `${this.server.scheme === "https" ? "wss" : "ws"}://127.0.0.1:${this.server.port}`;
  }

  get open(): EventSubConnection[] {
    return this.connections.filter((connection) => connection.socket.readyState === 1);
  }

  // What the subscription API does for a WebSocket transport: true when the session is connected.
  subscribe(sessionId: string, broadcasterId: string): boolean {
    const connection = this.open.find((candidate) => candidate.sessionId === sessionId);
    connection?.subscribed.add(broadcasterId);
    this.changes.notify();
    return connection !== undefined;
  }

  welcome(connection = this.open.at(-1)!): void {
    this.send(
      connection,
      "session_welcome",
      session(connection, { status: "connected", keepalive_timeout_seconds: this.keepaliveSeconds }),
    );
    this.later(connection, this.unusedTimeoutMs, () => {
      if (connection.subscribed.size === 0) this.closeWith(connection, 4003, "Connection unused");
    });
  }

  keepalive(): void {
    for (const connection of this.open) this.send(connection, "session_keepalive", {});
  }

  // A "channel.chat.message" notification, sent to the sessions subscribed to the broadcaster.
  chat(broadcasterId: string, event: unknown): void {
    for (const connection of this.open) {
      if (connection.subscribed.has(broadcasterId))
        this.send(connection, "notification", chatNotification(broadcasterId, event, connection.sessionId));
    }
  }

  // "session_reconnect" on every open connection; each is closed with 4004 when its grace time is over.
  reconnect(): void {
    for (const connection of this.open) {
      const reconnect_url = `${this.url}/ws?reconnect=${connection.sessionId}`;
      this.send(connection, "session_reconnect", session(connection, { status: "reconnecting", reconnect_url }));
      this.later(connection, this.reconnectGraceMs, () =>
        this.closeWith(connection, 4004, "Reconnect grace time expired"),
      );
    }
  }

  // Another message type (revocation ...) with its payload, on every open connection.
  other(type: string, payload: unknown): void {
    for (const connection of this.open) this.send(connection, type, payload);
  }

  sendRaw(text: string): void {
    for (const connection of this.open) this.sendText(connection, text);
  }

  closeAll(): void {
    for (const { socket } of this.open) socket.close();
  }

  close(): Promise<void> {
    for (const connection of this.connections) this.forget(connection);
    return this.server.close();
  }

  private send(connection: EventSubConnection, type: string, payload: unknown): void {
    this.sendText(connection, eventSubFrame(type, payload));
  }

  private sendText(connection: EventSubConnection, text: string): void {
    if (connection.socket.readyState !== 1 || this.silent) return;
    connection.socket.send(text);
    // Twitch sends a keepalive only when nothing else went out for the announced interval.
    if (connection.keepalive) realClearTimeout(connection.keepalive);
    connection.keepalive = realSetTimeout(
      () => this.send(connection, "session_keepalive", {}),
      this.keepaliveSeconds * 1000,
    );
  }

  private later(connection: EventSubConnection, ms: number, run: () => void): void {
    const timer = realSetTimeout(() => {
      connection.timers.delete(timer);
      run();
    }, ms);
    connection.timers.add(timer);
  }

  private closeWith(connection: EventSubConnection, code: number, reason: string): void {
    if (connection.socket.readyState !== 1) return;
    connection.closedWith = { code, reason };
    connection.socket.close(code, reason);
  }

  private forget(connection: EventSubConnection): void {
    for (const timer of connection.timers) realClearTimeout(timer);
    connection.timers.clear();
    if (connection.keepalive) realClearTimeout(connection.keepalive);
    connection.keepalive = undefined;
  }
}

function session(connection: EventSubConnection, fields: Record<string, unknown>) {
  return {
    session: {
      id: connection.sessionId,
      status: "connected",
      keepalive_timeout_seconds: null,
      reconnect_url: null,
      connected_at: new Date().toISOString(),
      ...fields,
    },
  };
}

// One EventSub message as Twitch frames it.
export function eventSubFrame(type: string, payload: unknown): string {
  return JSON.stringify({
    metadata: { message_id: crypto.randomUUID(), message_type: type, message_timestamp: new Date().toISOString() },
    payload,
  });
}

// The payload of a "channel.chat.message" notification for a broadcaster, `event` as given.
export function chatNotification(broadcasterId: string, event: unknown, sessionId = "session-1") {
  return {
    subscription: {
      id: "sub-1",
      status: "enabled",
      type: "channel.chat.message",
      version: "1",
      condition: { broadcaster_user_id: broadcasterId, user_id: broadcasterId },
      transport: { method: "websocket", session_id: sessionId },
      created_at: new Date().toISOString(),
      cost: 0,
    },
    event,
  };
}

// A chat event as Twitch publishes it, with the members the program reads.
export function twitchChatEvent(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    broadcaster_user_id: "1001",
    broadcaster_user_login: "caster",
    broadcaster_user_name: "Caster",
    chatter_user_id: "2002",
    chatter_user_login: "viewer",
    chatter_user_name: "Viewer",
    message_id: "m-1",
    message: {
      text: "hello Kappa @Caster Cheer100",
      fragments: [
        { type: "text", text: "hello ", cheermote: null, emote: null, mention: null },
        {
          type: "emote",
          text: "Kappa",
          cheermote: null,
          emote: { id: "25", emote_set_id: "0", owner_id: "0", format: ["static"] },
          mention: null,
        },
        { type: "text", text: " ", cheermote: null, emote: null, mention: null },
        {
          type: "mention",
          text: "@Caster",
          cheermote: null,
          emote: null,
          mention: { user_id: "1001", user_name: "Caster", user_login: "caster" },
        },
        { type: "text", text: " ", cheermote: null, emote: null, mention: null },
        {
          type: "cheermote",
          text: "Cheer100",
          cheermote: { prefix: "cheer", bits: 100, tier: 100 },
          emote: null,
          mention: null,
        },
      ],
    },
    color: "#00FF00",
    badges: [{ set_id: "subscriber", id: "12", info: "12" }],
    message_type: "text",
    cheer: null,
    reply: null,
    channel_points_custom_reward_id: null,
    ...overrides,
  };
}
