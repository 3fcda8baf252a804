// The local world's chat: five Kick channels that the New tab search finds and one Twitch channel, each
// with a live chat at its own pace, pictures for every avatar, badge and emote, Moravel profile styles on
// some chatters, and the user's own lines echoed into their channel. The first run finds one relay tab of
// three Kick channels, and one of the Twitch channel.
import { pace } from "../../fakes/chat/pace";
import { relayFile } from "../../fakes/chat/relay_store";
import { KICK_HOST } from "../../fakes/kick/kick";
import type { KeptRequest } from "../../fakes/moravel/chat";
import { addChatRoutes, moravelEmote } from "../../fakes/moravel/chat";
import { addSearchRoutes } from "../../fakes/moravel/search";
import { CHAT_IMAGE_HOSTS } from "../../fakes/pictures/chat_images";
import { SEVENTV_HOST, SevenTvFake, sevenTvAnswer, sevenTvEmote } from "../../fakes/seventv/seventv";
import { EVENTSUB_HOST, TwitchEventSubFake } from "../../fakes/twitch/eventsub";
import { CDN_HOST, type WorldContext, type WorldPart } from "../part";
import { FIRST_TAB_CHANNELS, KICK_CHANNELS, TWITCH_CHANNEL, WORLD_CHANNELS, type WorldChannel } from "./catalog";
import { ChannelChat } from "./channel_chat";
import { kickChannelAnswer, kickChatEvent, twitchBadgeTable, twitchEvent } from "./messages";
import { addWorldPictureRoutes, picturePaths } from "./pictures";
import { makeSenders, PROFILE_STYLES, profileOf, type Sender } from "./senders";

const SEVENTV_CDN_HOST = "seventv-cdn.mv.localhost";
const TWITCH_CDN_HOST = "twitch-cdn.mv.localhost";

export const CHAT_HOSTS = [
  KICK_HOST,
  EVENTSUB_HOST,
  SEVENTV_HOST,
  SEVENTV_CDN_HOST,
  TWITCH_CDN_HOST,
  ...Object.values(CHAT_IMAGE_HOSTS),
];

// Lines are sent on this tick; at 30 lines a second that is a few lines a tick.
const TICK_MS = 50;
// Lines a channel already holds when a column first opens it.
const HISTORY = 30;

// How the program stores a channel of a tab.
const tabChannel = ({ channelId, chatRoomId, userId, slug, platform, username }: WorldChannel) => ({
  channelId: platform === "kick" ? channelId : String(channelId),
  chatRoomId: platform === "kick" ? chatRoomId : String(chatRoomId),
  userId: platform === "kick" ? userId : String(userId),
  slug,
  platform,
  username,
});

function firstRunTabs() {
  const first = {
    id: "world-relay",
    channels: FIRST_TAB_CHANNELS.map((slug) => tabChannel(KICK_CHANNELS.find((channel) => channel.slug === slug)!)),
  };
  const twitch = { id: "world-twitch", channels: [tabChannel(TWITCH_CHANNEL)] };
  return relayFile([first, twitch], first.id);
}

export async function startWorldChat(context: WorldContext): Promise<WorldPart> {
  const { api, kick, cdn, certificates } = context;
  const twitch = await TwitchEventSubFake.start(certificates);
  // Nothing of the part outlives a start that failed half way.
  const seventv = await SevenTvFake.start(certificates).catch(async (error: unknown) => {
    await twitch.close();
    throw error;
  });
  const cdnBase = cdn.origin(CDN_HOST);
  addWorldPictureRoutes(cdn);

  const routes = addChatRoutes(api);
  routes.eventSub = twitch;
  addSearchRoutes(
    api,
    KICK_CHANNELS.map(({ slug, username }) => ({ Slug: slug, Username: username })),
  );
  const senders = makeSenders();
  for (const sender of senders) {
    if (sender.style === undefined) continue;
    const body = profileOf(PROFILE_STYLES[sender.style]!, cdnBase);
    for (const platform of ["kick", "twitch"]) routes.profiles.set(`${platform}/${sender.slug}`, { body });
  }

  const sevenTvCdn = new URL(cdn.origin(SEVENTV_CDN_HOST)).host;
  const chats = new Map(WORLD_CHANNELS.map((channel) => [channel, new ChannelChat(channel, senders)]));
  for (const [channel, chat] of chats) {
    const { platform, channelId, userId } = channel;
    routes.emotes.set(`${channelId}/${platform}`, {
      body: { emotes: channel.moravelEmotes.map((emote) => moravelEmote(emote.name, false, cdnBase)) },
    });
    const sevenTv = channel.sevenTvEmotes.map((emote) => sevenTvEmote(emote.name, emote.id, sevenTvCdn));
    seventv.user(platform, String(userId), { body: sevenTvAnswer(sevenTv) });
    if (platform === "kick") {
      kick.channel(channel.slug, { body: kickChannelAnswer(channel, cdnBase) });
      kick.history(String(channelId), { body: { data: { messages: pastLines(channel, chat) } } });
    } else {
      routes.badges.set(String(userId), { body: twitchBadgeTable(cdnBase) });
    }
  }
  routes.onSend = (sent) => echo(sent, chats, context);

  const roomOf = (channel: WorldChannel) => `chatrooms.${channel.chatRoomId}.v2`;
  const pacer = pace(
    [...chats].map(([channel, chat]) => ({
      rate: (now: number) => chat.rate(now),
      listening: () =>
        channel.platform === "kick"
          ? kick.open.some((connection) => connection.subscribed.includes(roomOf(channel)))
          : twitch.open.some((connection) => connection.subscribed.has(String(channel.userId))),
      send: () => {
        const utterance = chat.next();
        if (channel.platform === "kick") kick.chat(String(channel.chatRoomId), kickChatEvent(channel, utterance));
        else twitch.chat(String(channel.userId), twitchEvent(channel, utterance));
      },
    })),
    TICK_MS,
  );

  const twitchCdn = cdn.origin(TWITCH_CDN_HOST);
  return {
    services: {
      ...twitch.services(),
      ...seventv.services(),
      kick_emotes: cdn.origin(CHAT_IMAGE_HOSTS.kick_emotes),
      twitch_emotes: twitchCdn,
      twitch_avatar: `${twitchCdn}${picturePaths.twitchAvatars}`,
    },
    firstRun: { "relay.json": firstRunTabs() },
    stop: async () => {
      pacer.stop();
      await Promise.all([twitch.close(), seventv.close()]);
    },
  };
}

// The lines a channel held before the world started, a few seconds apart, oldest first.
function pastLines(channel: WorldChannel, chat: ChannelChat) {
  const now = Date.now();
  const gap = Math.max(1000 / channel.rate, 200);
  return Array.from({ length: HISTORY }, (_, i) =>
    kickChatEvent(channel, chat.next(-Infinity), new Date(now - (HISTORY - i) * gap)),
  );
}

// The user's line from a column, into its Kick channel as the signed-in user says it.
function echo(sent: KeptRequest, chats: Map<WorldChannel, ChannelChat>, context: WorldContext) {
  const { broadcaster_user_id: owner, content } = (sent.body ?? {}) as {
    broadcaster_user_id?: unknown;
    content?: unknown;
  };
  const entry = [...chats].find(([channel]) => channel.platform === "kick" && String(channel.userId) === String(owner));
  if (!entry) return { status: 404, body: { message: "Channel not found" } };
  if (typeof content !== "string" || content.trim() === "")
    return { status: 422, body: { message: "The content field is required." } };
  const [channel, chat] = entry;
  const user = context.api.user;
  const account = user.Accounts.find((linked) => linked.Provider === "kick");
  const sender: Sender = {
    id: Number(user.ID),
    username: account?.Username ?? user.Slug,
    slug: account?.Slug ?? user.Slug,
    colour: "#FFD740",
  };
  const utterance = chat.remember({
    id: `${channel.slug}-own-${Date.now()}`,
    sender,
    badges: [],
    line: { tokens: content.trim().split(/\s+/) },
  });
  context.kick.chat(String(channel.chatRoomId), kickChatEvent(channel, utterance));
}
