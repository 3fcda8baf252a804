// The world's chat channels and emotes: five Kick channels with their own pace, one Twitch channel, and the
// emotes of Kick, Twitch, 7TV and the Moravel channels, each with the drawing its pictures are made from.

export interface Emote {
  // The id in the platform's picture addresses (Kick, Twitch, 7TV); Moravel's emotes go by name.
  id: string;
  name: string;
  design: string;
}

export interface Bursts {
  // Seconds between bursts, at least and at most, and how long one lasts.
  every: [number, number];
  lasts: number;
  // The rate during a burst, as a multiple of the usual one.
  factor: number;
}

export interface WorldChannel {
  platform: "kick" | "twitch";
  slug: string;
  username: string;
  // Kick's channel, chat room and owner ids; on Twitch all three are the broadcaster's id.
  channelId: number;
  chatRoomId: number;
  userId: number;
  // Lines a second, on average outside bursts.
  rate: number;
  bursts: Bursts;
  // Senders who write here, taken from the start of the channel's own order of the world's senders.
  audience: number;
  // What the stream is about, for the lines that talk about it.
  game: string;
  moravelEmotes: Emote[];
  sevenTvEmotes: Emote[];
}

const emote = (id: string, name: string, design: string): Emote => ({ id, name, design });

export const KICK_EMOTES: Emote[] = [
  emote("39001", "Grinning", "grin"),
  emote("39002", "LaughHard", "laugh"),
  emote("39003", "Teary", "cry"),
  emote("39004", "Shook", "wow"),
  emote("39005", "ShadesOn", "cool"),
  emote("39006", "HeartEyes", "love"),
  emote("39007", "Fuming", "angry"),
  emote("39008", "Hmmm", "think"),
  emote("39009", "Winky", "wink"),
  emote("39010", "Flames", "flame"),
  emote("39011", "HeartPop", "heart"),
  emote("39012", "GGs", "gg"),
];

export const TWITCH_EMOTES: Emote[] = [
  emote("300101", "PogFace", "wow"),
  emote("300102", "LULW", "laugh"),
  emote("300103", "BibleThump", "cry"),
  emote("300104", "SeemsGood", "grin"),
  emote("300105", "<3", "heart"),
  emote("300106", "Kreygasm", "love"),
];

const SEVENTV_POOL: Emote[] = [
  emote("01hfrogsip", "frogSip", "frog"),
  emote("01hcatjam", "catVibe", "cat"),
  emote("01hspooky", "spooky", "ghost"),
  emote("01hshiny", "shinyGem", "gem"),
  emote("01hzap", "zapped", "bolt"),
  emote("01hvibin", "vibin", "note"),
  emote("01halien", "alienWow", "alien"),
  emote("01hking", "kingMove", "crown"),
  emote("01hstar", "starStruck", "star"),
  emote("01hsleep", "eepy", "sleepy"),
];

const sevenTv = (...names: string[]) => SEVENTV_POOL.filter((entry) => names.includes(entry.name));
const moravel = (prefix: string, designs: Record<string, string>) =>
  Object.entries(designs).map(([suffix, design]) => emote(`${prefix}${suffix}`, `${prefix}${suffix}`, design));

// A Kick channel's ids follow from its number.
const kick = (n: number, channel: Omit<WorldChannel, "platform" | "channelId" | "chatRoomId" | "userId">) => ({
  platform: "kick" as const,
  channelId: 610_000 + n,
  chatRoomId: 710_000 + n,
  userId: 810_000 + n,
  ...channel,
});

export const KICK_CHANNELS: WorldChannel[] = [
  kick(1, {
    slug: "lunaloops",
    username: "LunaLoops",
    rate: 1,
    bursts: { every: [60, 120], lasts: 4, factor: 3 },
    audience: 160,
    game: "cozy pixel art",
    moravelEmotes: moravel("luna", { Moon: "moon", Nap: "sleepy", Love: "love" }),
    sevenTvEmotes: sevenTv("catVibe", "eepy", "vibin"),
  }),
  kick(2, {
    slug: "pixelpilot",
    username: "PixelPilot",
    rate: 3,
    bursts: { every: [40, 90], lasts: 4, factor: 3 },
    audience: 420,
    game: "retro platformers",
    moravelEmotes: moravel("pixel", { Heart: "pixelHeart", GG: "gg", Wow: "wow" }),
    sevenTvEmotes: sevenTv("frogSip", "alienWow", "zapped"),
  }),
  kick(3, {
    slug: "kestrelkai",
    username: "KestrelKai",
    rate: 6,
    bursts: { every: [30, 70], lasts: 5, factor: 3 },
    audience: 800,
    game: "speedruns",
    moravelEmotes: moravel("kes", { Feather: "feather", Fire: "flame", Think: "think" }),
    sevenTvEmotes: sevenTv("zapped", "kingMove", "frogSip"),
  }),
  kick(4, {
    slug: "mochimarch",
    username: "MochiMarch",
    rate: 12,
    bursts: { every: [25, 60], lasts: 5, factor: 2.5 },
    audience: 1300,
    game: "just chatting",
    moravelEmotes: moravel("mochi", { Bun: "bun", Cry: "cry", Cool: "cool" }),
    sevenTvEmotes: sevenTv("catVibe", "spooky", "shinyGem"),
  }),
  kick(5, {
    slug: "novanoodle",
    username: "NovaNoodle",
    rate: 30,
    bursts: { every: [20, 45], lasts: 6, factor: 2.5 },
    audience: 2000,
    game: "ranked shooters",
    moravelEmotes: moravel("nova", { Star: "star", LOL: "laugh", Mad: "angry", King: "crown" }),
    sevenTvEmotes: sevenTv("alienWow", "starStruck", "kingMove", "frogSip"),
  }),
];

export const TWITCH_CHANNEL: WorldChannel = {
  platform: "twitch",
  slug: "driftwooddan",
  username: "DriftwoodDan",
  channelId: 910_001,
  chatRoomId: 910_001,
  userId: 910_001,
  rate: 4,
  bursts: { every: [40, 80], lasts: 4, factor: 3 },
  audience: 600,
  game: "survival crafting",
  moravelEmotes: moravel("drift", { Wave: "note", Gem: "gem" }),
  sevenTvEmotes: sevenTv("frogSip", "spooky", "eepy"),
};

export const WORLD_CHANNELS = [...KICK_CHANNELS, TWITCH_CHANNEL];

// The first run's relay tab: the quiet channel, a middling one and the busy one.
export const FIRST_TAB_CHANNELS = ["lunaloops", "kestrelkai", "novanoodle"];
