import type { BoundedWork } from "~/features/relay/hub/BoundedWork";
import { ChannelListeners } from "~/features/relay/hub/ChannelListeners";
import type { ChatLog } from "~/features/relay/hub/ChatLog";
import { chatSocketHandlers } from "~/features/relay/hub/chatSocketHandlers";
import { applyChannelEmotes } from "~/features/relay/hub/emotes/applyChannelEmotes";
import { ReconnectingSocket } from "~/features/relay/hub/ReconnectingSocket";
import type { ChatHubConfig, ChatMessage, EmoteTable, WebSocketConstructor } from "~/features/relay/hub/types";
import { UserProfileCache } from "~/features/relay/hub/UserProfileCache";
import { isRecord, parseJson } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import { KickMessageParser } from "./KickMessageParser";
import { PusherLiveness } from "./PusherLiveness";

const CHAT_EVENT = "App\\Events\\ChatMessageEvent";

export class KickChannel extends ChannelListeners {
  constructor(
    private readonly handler: KickHandler,
    readonly chatRoomId: string,
    readonly channelId: string,
    readonly userId: number | string,
  ) {
    super();
  }

  loadHistory(): void {
    void this.handler.loadHistory(this.chatRoomId);
  }

  sendMessage(content: string): Promise<unknown> {
    return this.handler.sendMessage(this.userId, content);
  }
}

function createdTime(message: ChatMessage): number {
  const time = Date.parse(message.createdAt);
  return Number.isNaN(time) ? Infinity : time;
}

// Kick chat over Pusher: one connection, one Pusher channel per joined chat room, replayed on every opening.
export class KickHandler {
  readonly subscriptions: string[] = [];
  readonly channels = new Map<string, KickChannel>();
  readonly parsers = new Map<string, KickMessageParser>();
  // Chat-room id to the channel's id on Kick (its emote table and history).
  readonly channelIds = new Map<string, string>();
  readonly socket: ReconnectingSocket;
  private readonly liveness: PusherLiveness;

  constructor(
    private readonly config: ChatHubConfig,
    private readonly log: ChatLog,
    private readonly emoteTables: Map<string, EmoteTable>,
    Socket: WebSocketConstructor,
    private readonly processing: BoundedWork,
  ) {
    this.liveness = new PusherLiveness(
      () => this.socket.send(JSON.stringify({ event: "pusher:ping", data: {} })),
      () => this.socket.drop(),
    );
    this.socket = new ReconnectingSocket(config.Kick.Pusher.uri, Socket, {
      open: () => {
        this.liveness.start();
        this.subscriptions.forEach((name) => this.sendSubscribe(name));
      },
      ...chatSocketHandlers(this.channels, this.liveness, (data) => this.receive(data)),
      error: (error) => {
        log.error(`Kick Pusher Error: ${String(error)}`);
        this.socket.close();
      },
      closeFailed: (error) => log.error(`Error closing connection: ${String(error)}`),
    });
  }

  connect(): void {
    this.socket.open();
  }

  getChannel(slug: string, chatRoomId: string, channelId: string, userId: number | string): KickChannel {
    if (!this.parsers.has(chatRoomId)) {
      const cache = new UserProfileCache(this.config.Moravel.Api.uri, this.config.Moravel.overloads.fetchFunction);
      this.parsers.set(chatRoomId, new KickMessageParser(this.config, cache, slug));
      this.subscribe(`chatrooms.${chatRoomId}.v2`);
    }
    let channel = this.channels.get(chatRoomId);
    if (!channel) {
      channel = new KickChannel(this, chatRoomId, channelId, userId);
      this.channels.set(chatRoomId, channel);
      this.channelIds.set(chatRoomId, channelId);
    }
    return channel;
  }

  private subscribe(name: string): void {
    if (this.subscriptions.includes(name)) return;
    this.subscriptions.push(name);
    this.sendSubscribe(name);
  }

  private sendSubscribe(name: string): void {
    this.socket.send(JSON.stringify({ event: "pusher:subscribe", data: { channel: name } }));
  }

  private receive(data: unknown): void {
    const frame = parseJson(data);
    if (!isRecord(frame)) return;
    // Pusher closes a connection whose pings go unanswered.
    if (frame.event === "pusher:ping") return this.socket.send(JSON.stringify({ event: "pusher:pong", data: {} }));
    if (frame.event === "pusher:connection_established") {
      const established = parseJson(frame.data);
      return this.liveness.start(isRecord(established) ? established.activity_timeout : undefined);
    }
    if (frame.event !== CHAT_EVENT || typeof frame.channel !== "string") return;
    const message = parseJson(frame.data);
    if (message === undefined) return;
    const chatRoomId = frame.channel.split(".")[1] ?? "";
    void this.process(chatRoomId, message).then(
      (chat) => chat && this.channels.get(chatRoomId)?.emit("chat:message", chat),
    );
  }

  // One live or history message to a `ChatMessage`, or null when the room is not joined or the message is malformed.
  private async process(chatRoomId: string, message: unknown): Promise<ChatMessage | null> {
    const parser = this.parsers.get(chatRoomId);
    if (!parser) return null;
    try {
      const chat = await this.processing.run(() => parser.parseChatMessage(chatRoomId, message));
      return applyChannelEmotes(chat, this.emoteTables.get(`kick:${this.channelIds.get(chatRoomId)}`));
    } catch {
      return null;
    }
  }

  async loadHistory(chatRoomId: string): Promise<void> {
    const channel = this.channels.get(chatRoomId);
    if (!channel) return;
    let messages: unknown[];
    try {
      const url = address(this.config.Kick.Api.uri, path`/api/v2/channels/${channel.channelId}/messages`);
      const body: unknown = await (await this.config.pageFetch(url)).json();
      const list = isRecord(body) && isRecord(body.data) ? body.data.messages : undefined;
      if (!Array.isArray(list)) return;
      messages = list;
    } catch {
      return;
    }
    // A choice: one malformed entry says nothing of the others, so it alone is skipped.
    const results = await Promise.all(messages.map((message) => this.process(chatRoomId, message)));
    const history = results.filter((chat): chat is ChatMessage => chat !== null);
    history.sort((a, b) => {
      const [x, y] = [createdTime(a), createdTime(b)];
      return x < y ? -1 : x > y ? 1 : 0;
    });
    for (const chat of history) channel.emit("chat:message", chat);
  }

  async sendMessage(userId: number | string, content: string): Promise<unknown> {
    try {
      const response = await this.config.Moravel.overloads.fetchFunction(
        `${this.config.Moravel.Api.uri}/api/v2/app/kick/chat/send`,
        {
          method: "POST",
          body: JSON.stringify({ broadcaster_user_id: userId, content, type: "user" }),
        },
      );
      if (!response.ok) {
        const detail = JSON.stringify(await response.json(), null, 2);
        this.log.error(`Failed to send message: ${detail}`);
        throw new Error(`Failed to send message: ${detail}`);
      }
      return await response.json();
    } catch (error) {
      this.log.error(`Failed to send message: ${String(error)}`);
      throw error;
    }
  }
}
