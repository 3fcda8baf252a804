import type { ChatBadge, ChatHubConfig, ChatLevel, ChatMessage } from "~/features/relay/hub/types";
import type { UserProfileCache } from "~/features/relay/hub/UserProfileCache";
import { MalformedError, isRecord, list, record, text } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import { parseKickContent } from "./parseKickContent";

// An address built from outside values, or "" when the builder refuses one of them (a refused image is
// not drawn).
export function builtAddress(build: () => string): string {
  try {
    return build();
  } catch {
    return "";
  }
}

// One Kick chat room's messages to `ChatMessage`s: badge images, the sender's profile and level, Kick's
// emote tokens.
export class KickMessageParser {
  // Subscriber badge images by whole month count.
  readonly subBadges = new Map<number, string>();
  // Settles when the badge answer has been read or has failed; nothing waits for it but tests.
  readonly subBadgesLoaded: Promise<void>;

  constructor(
    private readonly config: ChatHubConfig,
    readonly cache: UserProfileCache,
    readonly slug: string,
  ) {
    this.subBadgesLoaded = this.loadSubscriberBadges();
  }

  private async loadSubscriberBadges(): Promise<void> {
    try {
      const response = await this.config.pageFetch(
        address(this.config.Kick.Api.uri, path`/api/v2/channels/${this.slug}`),
      );
      const body: unknown = await response.json();
      const badges = isRecord(body) && Array.isArray(body.subscriber_badges) ? body.subscriber_badges : [];
      for (const badge of badges) {
        if (!isRecord(badge) || !isRecord(badge.badge_image)) continue;
        const { months } = badge;
        const src = badge.badge_image.src;
        // Only whole month counts are kept, so the choice below walks what is stored, never a range.
        if (Number.isSafeInteger(months) && (months as number) >= 0 && typeof src === "string")
          this.subBadges.set(months as number, src);
      }
    } catch {
      // Every subscriber badge of the channel stays on the default image.
    }
  }

  // The image of the largest tier strictly below `count` months, else the default one.
  getSubscriberBadge(count: number): string {
    let best = -1;
    for (const months of this.subBadges.keys()) if (months < count && months > best) best = months;
    return best === -1 ? this.cdnBadge("subscriber") : this.subBadges.get(best)!;
  }

  private cdnBadge(type: string): string {
    return builtAddress(() => address(this.config.Assets.Cdn.uri, `${path`/KickBadges/${type}`}.png`));
  }

  private badge(value: unknown): ChatBadge {
    const badge = record(value, "badge");
    const type = String(badge.type);
    const count = badge.count;
    const img =
      type === "subscriber" && typeof count === "number" && count !== 0
        ? this.getSubscriberBadge(count)
        : this.cdnBadge(type);
    return { ...badge, type, text: String(badge.text ?? ""), img };
  }

  private async level(senderId: unknown): Promise<ChatLevel | undefined> {
    try {
      const url = address(
        this.config.Moravel.Api.uri,
        path`/api/v1/channel/kick/${this.slug}/level/${String(senderId)}`,
      );
      const body = record(await (await this.config.Moravel.overloads.fetchFunction(url)).json(), "level");
      return { exp: body.exp, level: body.level, requiredExp: body.requiredExp };
    } catch {
      // A choice: the level only decorates the row, so a failed request leaves it out and the message still goes.
      return undefined;
    }
  }

  async parseChatMessage(chatRoomId: string, raw: unknown): Promise<ChatMessage> {
    const message = record(raw, "message");
    const sender = record(message.sender, "sender");
    const identity = record(sender.identity, "identity");
    const slug = text(sender.slug, "sender slug");
    const content = text(message.content, "content");
    if (typeof sender.id !== "number") throw new MalformedError("sender id");
    const chat: ChatMessage = {
      id: String(message.id),
      type: "chat",
      origin: "kick",
      createdAt: String(message.created_at),
      chatRoomId,
      user: {
        name: text(sender.username, "sender name"),
        slug,
        color: typeof identity.color === "string" ? identity.color : "",
        id: sender.id,
        badges: list(identity.badges, "badges").map((badge) => this.badge(badge)),
        avatarUrl: builtAddress(() => address(this.config.Assets.Avatar.uri, path`/${slug}/thumb`)),
      },
      extra: {},
      reactions: {},
      parts: [],
    };
    const metadata = isRecord(message.metadata) ? message.metadata : {};
    const { original_message: original, original_sender: originalSender } = metadata;
    if (isRecord(original) && isRecord(originalSender)) {
      chat.extra.replyMessage = {
        sender: { id: originalSender.id, username: originalSender.username },
        message: { id: original.id, content: original.content },
      };
    }
    const profile = await this.cache.getUser("kick", slug);
    if (profile.channel !== null) chat.MVUser = profile.channel;
    const level = await this.level(sender.id);
    if (level) chat.extra.level = level;
    chat.parts = parseKickContent(content, (id) => address(this.config.Kick.Emotes.uri, path`/emotes/${id}/fullsize`));
    return chat;
  }
}
