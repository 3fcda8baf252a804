import { builtAddress } from "~/features/relay/hub/kick/KickMessageParser";
import type { ChatHubConfig, ChatMessage, MessagePart } from "~/features/relay/hub/types";
import type { UserProfileCache } from "~/features/relay/hub/UserProfileCache";
import { MalformedError, list, record, text } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";

// Badge set id to badge id to image address.
export type TwitchBadgeTable = Map<string, Map<string, string>>;

function fragmentPart(value: unknown, config: ChatHubConfig): MessagePart {
  const fragment = record(value, "fragment");
  const fragmentText = text(fragment.text, "fragment text");
  if (fragment.type !== "emote") return { type: "text", value: fragmentText };
  const id = String(record(fragment.emote, "fragment emote").id);
  const src = builtAddress(() => address(config.Twitch.Emotes.uri, path`/emoticons/v2/${id}/default/dark/1.0`));
  return { type: "emote", value: fragmentText, src };
}

// One EventSub chat event to a `ChatMessage`, stamped with the time it is handled.
export async function mapTwitchMessage(
  eventValue: unknown,
  badges: TwitchBadgeTable,
  cache: UserProfileCache,
  config: ChatHubConfig,
): Promise<ChatMessage> {
  const createdAt = new Date().toISOString();
  const event = record(eventValue, "event");
  const login = text(event.chatter_user_login, "chatter login");
  const id = Number.parseInt(text(event.chatter_user_id, "chatter id"), 10);
  const userBadges = list(event.badges, "badges").map((value) => {
    const badge = record(value, "badge");
    const setId = text(badge.set_id, "badge set");
    return { type: setId, text: setId, img: badges.get(setId)?.get(String(badge.id)) ?? "" };
  });
  const fragments = list(record(event.message, "event message").fragments, "fragments");
  const parts = fragments.map((fragment) => fragmentPart(fragment, config));
  if (Number.isNaN(id)) throw new MalformedError("chatter id");
  const chat: ChatMessage = {
    id: String(event.message_id),
    type: "chat",
    origin: "twitch",
    createdAt,
    chatRoomId: String(event.broadcaster_user_id),
    user: {
      name: text(event.chatter_user_name, "chatter name"),
      slug: login,
      color: typeof event.color === "string" && event.color !== "" ? event.color : "#FFFFFF",
      id,
      badges: userBadges,
      avatarUrl: builtAddress(() => address(config.Twitch.Avatars.uri, path`/${login}`)),
    },
    extra: {},
    reactions: {},
    parts,
  };
  const profile = await cache.getUser("twitch", login);
  if (profile.channel !== null) chat.MVUser = profile.channel;
  return chat;
}
