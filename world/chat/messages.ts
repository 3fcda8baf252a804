// The world's chat in the platforms' own shapes: Kick's chat events and channel answer, Twitch's chat
// events and the Moravel API's Twitch badge table.
import { kickMessage } from "../../fakes/kick/kick";
import { twitchChatEvent } from "../../fakes/twitch/eventsub";
import type { WorldChannel } from "./catalog";
import type { Utterance } from "./channel_chat";
import { kickContent, twitchMessage } from "./lines";
import { picturePaths } from "./pictures";
import { SUBSCRIBER_TIERS } from "./senders";

export function kickChatEvent(channel: WorldChannel, { id, sender, badges, line }: Utterance, at = new Date()) {
  const { replyTo } = line;
  return kickMessage(
    {
      id,
      chatroom_id: channel.chatRoomId,
      content: kickContent(line.tokens),
      type: replyTo ? "reply" : "message",
      created_at: at.toISOString(),
      metadata: replyTo
        ? { original_sender: replyTo.sender, original_message: { id: replyTo.id, content: replyTo.text } }
        : {},
    },
    { id: sender.id, username: sender.username, slug: sender.slug, identity: { color: sender.colour, badges } },
  );
}

// Kick's answer for a channel: its ids, owner and subscriber badge tiers.
export function kickChannelAnswer(channel: WorldChannel, cdn: string) {
  return {
    id: channel.channelId,
    slug: channel.slug,
    chatroom: { id: channel.chatRoomId },
    user: { id: channel.userId, username: channel.username },
    subscriber_badges: SUBSCRIBER_TIERS.map((months, tier) => ({
      id: channel.channelId * 10 + tier,
      channel_id: channel.channelId,
      months,
      badge_image: { src: `${cdn}${picturePaths.subscriberBadge(tier)}` },
    })),
  };
}

// Twitch keeps a subscriber's badge at the tier they reached; its id is the tier's months.
function twitchBadges({ badges }: Utterance) {
  return badges.flatMap((badge) => {
    if (badge.type === "subscriber") {
      const reached = SUBSCRIBER_TIERS.filter((months) => months < (badge.count ?? 1)).at(-1) ?? 0;
      return [{ set_id: "subscriber", id: String(reached), info: String(badge.count ?? 1) }];
    }
    return TWITCH_BADGE_SETS.includes(badge.type) ? [{ set_id: badge.type, id: "1", info: "" }] : [];
  });
}

const TWITCH_BADGE_SETS = ["broadcaster", "moderator", "vip", "founder"];

export function twitchEvent(channel: WorldChannel, utterance: Utterance) {
  const { id, sender, line } = utterance;
  return twitchChatEvent({
    broadcaster_user_id: String(channel.userId),
    broadcaster_user_login: channel.slug,
    broadcaster_user_name: channel.username,
    chatter_user_id: String(sender.id),
    chatter_user_login: sender.slug,
    chatter_user_name: sender.username,
    message_id: id,
    message: twitchMessage(line.tokens),
    color: sender.colour,
    badges: twitchBadges(utterance),
  });
}

// The Moravel API's badge table of a Twitch channel: set id to badge id to its pictures.
export function twitchBadgeTable(cdn: string) {
  const entry = (set: string, id: string) => {
    const url = `${cdn}${picturePaths.twitchBadge(set, id)}`;
    return { image1x: url, image2x: url, image4x: url };
  };
  const subscriber = Object.fromEntries(
    SUBSCRIBER_TIERS.map((months, tier) => [String(months), entry("subscriber", String(tier))]),
  );
  const others = Object.fromEntries(TWITCH_BADGE_SETS.map((set) => [set, { "1": entry(set, "1") }]));
  return { badges: { subscriber, ...others } };
}
