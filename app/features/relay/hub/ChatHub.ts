import { BoundedWork } from "./BoundedWork";
import { ChatLog } from "./ChatLog";
import { loadThirdPartyEmotes } from "./emotes/channelEmotes";
import { type KickChannel, KickHandler } from "./kick/KickHandler";
import { ReconnectingSocket } from "./ReconnectingSocket";
import { type TwitchChannel, TwitchDirectHandler } from "./twitch/TwitchDirectHandler";
import type { ChannelDescriptor, ChatHubConfig, EmoteTable, WebSocketConstructor } from "./types";

export type ChatChannel = KickChannel | TwitchChannel;

// Messages of one platform in processing at once (each makes its requests one after the other); a burst's
// others wait in arrival order. Each request takes about a frame of the page to come back while rows are
// drawn (70 to 130 ms at 250 to 1,000 messages a second), so fewer would hold the rate below 1,000 a second.
export const MESSAGES_IN_PROCESSING = 512;

// Kick and Twitch chat for the whole run: three connections opened at once and kept up, channels joined
// on request and never left.
export class ChatHub {
  readonly thirdPartyChannelEmotes = new Map<string, EmoteTable>();
  // Moravel's own socket; nothing is sent on it and what arrives is not acted on.
  readonly moravelSocket: ReconnectingSocket;
  readonly kick: KickHandler;
  readonly twitch: TwitchDirectHandler;

  constructor(
    private readonly config: ChatHubConfig,
    Socket: WebSocketConstructor,
    readonly log = new ChatLog(),
  ) {
    this.moravelSocket = new ReconnectingSocket(config.Moravel.Socket.uri, Socket, {});
    const emotes = this.thirdPartyChannelEmotes;
    this.kick = new KickHandler(config, log, emotes, Socket, new BoundedWork(MESSAGES_IN_PROCESSING));
    this.twitch = new TwitchDirectHandler(config, log, emotes, Socket, new BoundedWork(MESSAGES_IN_PROCESSING));
    this.moravelSocket.open();
    this.kick.connect();
    this.twitch.connect();
  }

  getChannel(descriptor: ChannelDescriptor): ChatChannel {
    const { platform, channelId, chatRoomId, userId, slug } = descriptor;
    void loadThirdPartyEmotes(this.config, this.log, this.thirdPartyChannelEmotes, platform, channelId, String(userId));
    if (platform === "kick") {
      if (!chatRoomId) throw new Error("Kick not configured");
      return this.kick.getChannel(slug, chatRoomId, channelId, userId);
    }
    if (platform === "twitch") return this.twitch.getChannel(chatRoomId || channelId);
    throw new Error(`Unsupported platform: ${platform}`);
  }
}

export function createChatHub(config: ChatHubConfig, Socket: WebSocketConstructor, log?: ChatLog): ChatHub {
  return new ChatHub(config, Socket, log);
}
