import type { WebSocket } from "ws";
import type { Certificates } from "./certificates";
import { FakeServer } from "./fake_server";

// Twitch's EventSub WebSocket endpoint at "/ws": a welcome with a fresh session id on each connection,
// keepalives and chat notifications on request.
export class TwitchEventSubFake {
  readonly connections: { socket: WebSocket; sessionId: string }[] = [];
  // Whether a new connection is welcomed at once.
  welcomeOnConnect = true;

  private constructor(readonly server: FakeServer) {
    server.websocket("/ws", (socket) => {
      const connection = { socket, sessionId: `session-${this.connections.length + 1}` };
      this.connections.push(connection);
      if (this.welcomeOnConnect) this.welcome(connection);
    });
  }

  static async start(certificates?: Certificates): Promise<TwitchEventSubFake> {
    return new TwitchEventSubFake(await FakeServer.start(certificates));
  }

  get url(): string {
    return `${this.server.scheme === "https" ? "wss" : "ws"}://127.0.0.1:${this.server.port}`;
  }

  get open() {
    return this.connections.filter((connection) => connection.socket.readyState === 1);
  }

  private frame(type: string, payload: unknown): string {
    return JSON.stringify({
      metadata: { message_id: crypto.randomUUID(), message_type: type, message_timestamp: new Date().toISOString() },
      payload,
    });
  }

  welcome(connection = this.open.at(-1)!): void {
    connection.socket.send(
      this.frame("session_welcome", {
        session: { id: connection.sessionId, status: "connected", keepalive_timeout_seconds: 10 },
      }),
    );
  }

  keepalive(): void {
    this.sendRaw(this.frame("session_keepalive", {}));
  }

  // A "channel.chat.message" notification for a broadcaster, `event` as given.
  chat(broadcasterId: string, event: unknown): void {
    const subscription = {
      id: "sub-1",
      type: "channel.chat.message",
      version: "1",
      condition: { broadcaster_user_id: broadcasterId, user_id: broadcasterId },
    };
    this.sendRaw(this.frame("notification", { subscription, event }));
  }

  // Another message type (session_reconnect, revocation ...) with its payload.
  other(type: string, payload: unknown): void {
    this.sendRaw(this.frame(type, payload));
  }

  sendRaw(text: string): void {
    for (const { socket } of this.open) socket.send(text);
  }

  closeAll(): void {
    for (const { socket } of this.open) socket.close();
  }

  close(): Promise<void> {
    return this.server.close();
  }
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
      text: "hello Kappa",
      fragments: [
        { type: "text", text: "hello ", emote: null },
        { type: "emote", text: "Kappa", emote: { id: "25" } },
      ],
    },
    color: "#00FF00",
    badges: [{ set_id: "subscriber", id: "12", info: "12" }],
    message_type: "text",
    ...overrides,
  };
}
