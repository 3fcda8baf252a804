// The chat records the hub delivers and the configuration it is made from.

// What the hub passes to a fetch: a method, headers and a text body at most.
export interface FetchInit {
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

export type FetchFunction = (url: string, init?: FetchInit) => Promise<Response>;

export interface ChatBadge {
  type: string;
  text: string;
  img: string;
  // Months subscribed, on Kick's subscriber badges.
  count?: number;
}

export interface TextPart {
  type: "text";
  value: string;
}

export interface EmotePart {
  type: "emote";
  value: string;
  src: string;
  // Only on emotes taken from a channel's or a sender's table.
  isCustom?: true;
  isPersonal?: false;
  srcSet?: EmoteUrls;
  provider?: string;
  nsfw?: boolean;
}

export type MessagePart = TextPart | EmotePart;

export interface EmoteUrls {
  "1x": string;
  "2x": string;
  "4x": string;
}

export interface ChannelEmote {
  name: string;
  urls: EmoteUrls;
  nsfw: boolean;
  provider?: string;
}

// A name to emote table; a Map so that names such as "__proto__" are plain keys.
export type EmoteTable = Map<string, ChannelEmote>;

export interface ProfileGradient {
  ID?: unknown;
  Css?: unknown;
  Glow?: unknown;
}

// What the Moravel API returns for a user of a platform; only these members are read, and each is
// checked where it is read, since the answer is outside input.
export interface MoravelProfile {
  emotes?: unknown;
  badge?: { Url?: unknown; Name?: unknown; Artist?: unknown };
  frame?: { Url?: unknown };
  gradient?: ProfileGradient;
  Gradient?: ProfileGradient;
  [member: string]: unknown;
}

export interface ChatLevel {
  exp: unknown;
  level: unknown;
  requiredExp: unknown;
}

export interface ReplyReference {
  sender: { id: unknown; username: unknown };
  message: { id: unknown; content: unknown };
}

export interface ChatUser {
  name: string;
  slug: string;
  color: string;
  id: number;
  badges: ChatBadge[];
  avatarUrl: string;
}

export interface ChatMessage {
  id: string;
  type: "chat";
  origin: "kick" | "twitch";
  createdAt: string;
  chatRoomId: string;
  user: ChatUser;
  extra: { replyMessage?: ReplyReference; level?: ChatLevel };
  reactions: Record<string, never>;
  parts: MessagePart[];
  MVUser?: MoravelProfile;
}

export interface ChannelDescriptor {
  platform: string;
  channelId: string;
  chatRoomId: string;
  userId: number | string;
  slug: string;
}

export interface ChatHubConfig {
  Moravel: {
    Socket: { uri: string };
    Api: { uri: string };
    overloads: { fetchFunction: FetchFunction };
  };
  Kick: {
    Pusher: { uri: string };
    // Kick's public web API, read with the page's own fetch.
    Api: { uri: string };
    // Host of Kick's emote image files.
    Emotes: { uri: string };
  };
  Twitch: {
    EventSub: { uri: string };
    // Twitch's emote image CDN and the avatar service for Twitch users.
    Emotes: { uri: string };
    Avatars: { uri: string };
    overloads: { eventSub: { fetchFunction: FetchFunction; subscriptionUrl: string } };
  };
  SevenTV: { Api: { uri: string } };
  Assets: {
    // Moravel's avatar server and CDN, for sender avatars and badge images.
    Avatar: { uri: string };
    Cdn: { uri: string };
  };
  // The page's own fetch, for Kick's web API and 7TV.
  pageFetch: FetchFunction;
}

// A WebSocket constructor: the page's own, or `ws`'s in node.
export type WebSocketConstructor = new (url: string) => WebSocket;
