// The world's chatters: about two thousand plausible names with their colours, the badges each wears in
// each channel, and the Moravel profile styles (name gradients, profile badges, avatar frames) of some.
// Everything follows from a seed, so a chatter looks the same on every run.
import type { WorldChannel } from "./catalog";

// A small fast generator of numbers in [0, 1).
export type Random = () => number;

export function seeded(seed: number): Random {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const pick = <T>(random: Random, list: readonly T[]): T => list[Math.floor(random() * list.length)]!;

export interface Sender {
  id: number;
  username: string;
  slug: string;
  colour: string;
  // Index into PROFILE_STYLES, for the senders who have a Moravel profile.
  style?: number;
}

export interface KickBadge {
  type: string;
  text: string;
  count?: number;
}

const FIRST = [
  "Night",
  "Pixel",
  "Shadow",
  "Frost",
  "Lucky",
  "Cosmic",
  "Silent",
  "Turbo",
  "Neon",
  "Sleepy",
  "Crispy",
  "Wild",
  "Golden",
  "Tiny",
  "Mega",
  "Salty",
  "Spicy",
  "Chill",
  "Rusty",
  "Velvet",
  "Happy",
  "Lazy",
  "Iron",
  "Crimson",
  "Misty",
  "Sunny",
  "Stormy",
  "Quiet",
  "Brave",
  "Clever",
  "Mellow",
  "Fuzzy",
  "Retro",
  "Hyper",
  "Sneaky",
  "Lunar",
  "Solar",
  "Atomic",
  "Jolly",
  "Grumpy",
  "Swift",
  "Dizzy",
  "Frosty",
  "Noble",
  "Toasty",
  "Zesty",
  "Bouncy",
  "Cozy",
];
const SECOND = [
  "Owl",
  "Fox",
  "Wolf",
  "Panda",
  "Otter",
  "Tiger",
  "Raven",
  "Badger",
  "Falcon",
  "Koala",
  "Llama",
  "Moose",
  "Gecko",
  "Penguin",
  "Shark",
  "Dragon",
  "Noodle",
  "Muffin",
  "Taco",
  "Waffle",
  "Pickle",
  "Biscuit",
  "Dumpling",
  "Mango",
  "Pretzel",
  "Nugget",
  "Ninja",
  "Pilot",
  "Wizard",
  "Knight",
  "Bard",
  "Ranger",
  "Sniper",
  "Gamer",
  "Viking",
  "Pirate",
  "Robot",
  "Ghost",
  "Comet",
  "Rocket",
  "Cactus",
  "Walrus",
  "Yeti",
  "Hamster",
  "Squid",
];
const STYLES: ((first: string, second: string, n: number) => string)[] = [
  (a, b) => `${a}${b}`,
  (a, b, n) => `${a}${b}${n % 100}`,
  (a, b) => `${a.toLowerCase()}_${b.toLowerCase()}`,
  (a, b, n) => `${a.toLowerCase()}${b.toLowerCase()}${1990 + (n % 20)}`,
  (a, b) => `x${a}${b}x`,
  (a, b) => `${a}${b}TV`,
  (a, b) => `The${a}${b}`,
  (a, b, n) => `${b}_${a}${n % 10}`,
  (a, b) => `its${a}${b}`,
  (a, b) => `${a.toLowerCase()}.${b.toLowerCase()}`.replace(".", "_"),
];

// Kick's name colours.
export const COLOURS = [
  "#FF9D00",
  "#FF5C5C",
  "#FF66C4",
  "#C87AFF",
  "#8A7BFF",
  "#5E9BFF",
  "#3DCCFF",
  "#00D1A7",
  "#53FC18",
  "#B6F03C",
  "#FFD740",
  "#F2705C",
  "#E8E8E8",
  "#A5B4FC",
  "#FDBA74",
];

export function makeSenders(count = 2000, seed = 20_261_217): Sender[] {
  const random = seeded(seed);
  const taken = new Set<string>();
  const senders: Sender[] = [];
  while (senders.length < count) {
    const username = pick(random, STYLES)(pick(random, FIRST), pick(random, SECOND), Math.floor(random() * 10_000));
    const slug = username.toLowerCase();
    if (taken.has(slug)) continue;
    taken.add(slug);
    // About one in twelve has a Moravel profile.
    const styled = random() < 1 / 12;
    senders.push({
      id: 5_000_000 + senders.length * 7 + 3,
      username,
      slug,
      colour: pick(random, COLOURS),
      ...(styled ? { style: Math.floor(random() * PROFILE_STYLES.length) } : {}),
    });
  }
  return senders;
}

// The senders who write in a channel, in the channel's own order: its regulars first.
export function audienceOf(channel: WorldChannel, senders: readonly Sender[]): Sender[] {
  const random = seeded(channel.channelId);
  const order = [...senders];
  for (let i = order.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [order[i], order[j]] = [order[j]!, order[i]!];
  }
  return order.slice(0, channel.audience);
}

// The badges a sender wears in a channel (the same each time): moderators and VIPs are few, a quarter
// subscribe (for some months), and a few are OG, founders, gifters or verified.
export function badgesIn(sender: Sender, channel: WorldChannel): KickBadge[] {
  const random = seeded(sender.id ^ channel.channelId);
  const badges: KickBadge[] = [];
  const roll = random();
  if (roll < 0.025) badges.push({ type: "moderator", text: "Moderator" });
  else if (roll < 0.045) badges.push({ type: "vip", text: "VIP" });
  else if (roll < 0.06) badges.push({ type: "og", text: "OG" });
  if (random() < 0.01) badges.push({ type: "verified", text: "Verified channel" });
  if (random() < 0.01) badges.push({ type: "founder", text: "Founder" });
  if (random() < 0.25) {
    const count = 1 + Math.floor(random() ** 2 * 36);
    badges.push({ type: "subscriber", text: "Subscriber", count });
  }
  if (random() < 0.04) badges.push({ type: "sub_gifter", text: "Sub Gifter", count: 1 + Math.floor(random() * 50) });
  return badges;
}

// The owner's own badge when they write in their channel.
export const BROADCASTER_BADGE: KickBadge = { type: "broadcaster", text: "Broadcaster" };

// Subscriber badge tiers of every channel: the tier's picture goes to subscribers of more months than it.
export const SUBSCRIBER_TIERS = [0, 2, 5, 11, 23];

export interface ProfileStyle {
  gradient: { ID: number; Css: string; Glow: boolean };
  badge?: { design: string; colour: string; Name: string; Artist: string };
  frame?: [string, string];
}

export const PROFILE_STYLES: ProfileStyle[] = [
  { gradient: { ID: 1, Css: "linear-gradient(90deg, #ff7eb3 0%, #ff758c 50%, #ffd86f 100%)", Glow: false } },
  { gradient: { ID: 2, Css: "linear-gradient(90deg, #00c6ff, #0072ff)", Glow: true } },
  {
    gradient: { ID: 3, Css: "linear-gradient(90deg, #f7971e, #ffd200)", Glow: false },
    badge: { design: "crown", colour: "#ffc83d", Name: "Founding Listener", Artist: "Mirela Sand" },
  },
  { gradient: { ID: 4, Css: "linear-gradient(90deg, #a18cd1, #fbc2eb)", Glow: false }, frame: ["#c77dff", "#fff27a"] },
  { gradient: { ID: 5, Css: "linear-gradient(90deg, #43e97b, #38f9d7)", Glow: true } },
  {
    gradient: { ID: 6, Css: "linear-gradient(90deg, rgb(255, 0, 128), rgb(121, 40, 202))", Glow: false },
    badge: { design: "note", colour: "#a259ff", Name: "Night Owl", Artist: "Tomas Reed" },
  },
  {
    gradient: { ID: 7, Css: "linear-gradient(135deg, #f83600, #f9d423)", Glow: true },
    frame: ["#ff6a00", "#ffe08a"],
    badge: { design: "flame", colour: "#ff6a00", Name: "Early Supporter", Artist: "Ines Vale" },
  },
  { gradient: { ID: 8, Css: "radial-gradient(circle, #fdfbfb, #a1c4fd)", Glow: false } },
];

// The Moravel profile answer for a style, its pictures on the CDN at `cdn`.
export function profileOf(style: ProfileStyle, cdn: string): Record<string, unknown> {
  return {
    gradient: style.gradient,
    ...(style.badge
      ? {
          badge: {
            Url: `${cdn}/profile-badges/${style.badge.design}.png`,
            Name: style.badge.Name,
            Artist: style.badge.Artist,
          },
        }
      : {}),
    ...(style.frame ? { frame: { Url: `${cdn}/frames/${PROFILE_STYLES.indexOf(style)}.png` } } : {}),
  };
}
