import type { BoundedWork } from "~/features/relay/hub/BoundedWork";
import { ChannelListeners } from "~/features/relay/hub/ChannelListeners";
import type { ChatLog } from "~/features/relay/hub/ChatLog";
import { chatSocketHandlers } from "~/features/relay/hub/chatSocketHandlers";
import { applyChannelEmotes } from "~/features/relay/hub/emotes/applyChannelEmotes";
import { ReconnectingSocket } from "~/features/relay/hub/ReconnectingSocket";
import { SilenceWatch } from "~/features/relay/hub/SilenceWatch";
import type { ChatHubConfig, ChatMessage, EmoteTable, WebSocketConstructor } from "~/features/relay/hub/types";
import { UserProfileCache } from "~/features/relay/hub/UserProfileCache";
import { isRecord, parseJson } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import { mapTwitchMessage, type TwitchBadgeTable } from "./mapTwitchMessage";

// The keepalive is due when the timeout ends: a little more is allowed for its way. The welcome's timeout
// is held to the range EventSub offers, 10 to 600 s.
const KEEPALIVE_GRACE_MS = 2000;
const keepaliveMs = (seconds: number) => Math.min(600, Math.max(10, seconds)) * 1000 + KEEPALIVE_GRACE_MS;

export class TwitchChannel extends ChannelListeners {
  constructor(readonly broadcasterId: string) {
    super();
  }

  // Reading Twitch chat needs no account; writing would need the user's own Twitch token, which the program has not.
  async sendMessage(_content: string): Promise<never> {
    throw new Error("Twitch access token is required to send messages");
  }
}

function badgeTable(value: unknown): TwitchBadgeTable | undefined {
  if (!isRecord(value)) return undefined;
  const table: TwitchBadgeTable = new Map();
  for (const [setId, versions] of Object.entries(value)) {
    if (!isRecord(versions)) continue;
    const images = new Map<string, string>();
    for (const [id, badge] of Object.entries(versions)) {
      if (isRecord(badge) && typeof badge.image4x === "string") images.set(id, badge.image4x);
    }
    table.set(setId, images);
  }
  return table;
}

// Twitch chat over EventSub: the Moravel API makes one "channel.chat.message" subscription per joined
// broadcaster on this connection's session, again at every welcome.
export class TwitchDirectHandler {
  sessionId: string | undefined;
  // The subscription requests' JSON texts, without transport, in the order first made.
  readonly subscriptions: string[] = [];
  readonly channels = new Map<string, TwitchChannel>();
  readonly channelBadges = new Map<string, TwitchBadgeTable>();
  readonly cache: UserProfileCache;
  readonly socket: ReconnectingSocket;
  // A session that hears nothing, not even a keepalive, for the timeout its welcome states is reconnected.
  private readonly keepalive = new SilenceWatch(() => this.socket.drop());

  constructor(
    private readonly config: ChatHubConfig,
    private readonly log: ChatLog,
    private readonly emoteTables: Map<string, EmoteTable>,
    Socket: WebSocketConstructor,
    private readonly processing: BoundedWork,
  ) {
    this.cache = new UserProfileCache(config.Moravel.Api.uri, config.Twitch.overloads.eventSub.fetchFunction);
    this.socket = new ReconnectingSocket(
      config.Twitch.EventSub.uri,
      Socket,
      chatSocketHandlers(this.channels, this.keepalive, (data) => this.receive(data)),
    );
  }

  connect(): void {
    this.socket.open();
  }

  getChannel(broadcasterId: string): TwitchChannel {
    const request = {
      type: "channel.chat.message",
      version: "1",
      condition: { broadcaster_user_id: broadcasterId, user_id: broadcasterId },
    };
    void this.createSubscription(JSON.stringify(request));
    let channel = this.channels.get(broadcasterId);
    if (!channel) {
      channel = new TwitchChannel(broadcasterId);
      this.channels.set(broadcasterId, channel);
      void this.loadBadges(broadcasterId);
    }
    return channel;
  }

  private async createSubscription(request: string): Promise<void> {
    if (!this.subscriptions.includes(request)) this.subscriptions.push(request);
    const sessionId = this.sessionId;
    if (sessionId === undefined) return;
    const { fetchFunction, subscriptionUrl } = this.config.Twitch.overloads.eventSub;
    const body = JSON.stringify({ ...JSON.parse(request), transport: { method: "websocket", session_id: sessionId } });
    try {
      const response = await fetchFunction(`${subscriptionUrl}/eventsub/subscriptions`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body,
      });
      await response.text();
    } catch (error) {
      this.log.error(`Failed to subscribe: ${String(error)}`);
    }
  }

  private async loadBadges(broadcasterId: string): Promise<void> {
    try {
      const url = address(this.config.Moravel.Api.uri, path`/api/v2/twitch/badges/channel/${broadcasterId}`);
      const body: unknown = await (await this.config.Twitch.overloads.eventSub.fetchFunction(url)).json();
      const table = badgeTable(isRecord(body) ? body.badges : undefined);
      if (table) this.channelBadges.set(broadcasterId, table);
    } catch (error) {
      this.log.error(`Failed to load Twitch badges for channel ${broadcasterId}: ${String(error)}`);
    }
  }

  private receive(data: unknown): void {
    const frame = parseJson(data);
    if (!isRecord(frame)) return;
    const type = isRecord(frame.metadata) ? frame.metadata.message_type : undefined;
    const payload = isRecord(frame.payload) ? frame.payload : {};
    if (type === "session_welcome") {
      if (!isRecord(payload.session) || typeof payload.session.id !== "string") return;
      this.sessionId = payload.session.id;
      const timeout = payload.session.keepalive_timeout_seconds;
      if (typeof timeout === "number" && Number.isFinite(timeout)) this.keepalive.start(keepaliveMs(timeout));
      for (const request of this.subscriptions) void this.createSubscription(request);
      return;
    }
    if (type === "session_keepalive" || !isRecord(payload.subscription)) return;
    const { subscription } = payload;
    if (subscription.type !== "channel.chat.message") return;
    const condition = isRecord(subscription.condition) ? subscription.condition : {};
    void this.handleChat(payload.event, String(condition.broadcaster_user_id ?? ""));
  }

  private async handleChat(event: unknown, broadcasterId: string): Promise<void> {
    const channel = broadcasterId === "" ? undefined : this.channels.get(broadcasterId);
    if (!channel) return;
    let chat: ChatMessage;
    try {
      const badges = this.channelBadges.get(broadcasterId) ?? new Map();
      chat = await this.processing.run(() => mapTwitchMessage(event, badges, this.cache, this.config));
    } catch {
      // An event that cannot be mapped is dropped.
      return;
    }
    channel.emit("chat:message", applyChannelEmotes(chat, this.emoteTables.get(`twitch:${broadcasterId}`)));
  }
}
