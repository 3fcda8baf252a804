import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { parseKickContent } from "~/features/relay/hub/kick/parseKickContent";
import { profileLook } from "~/features/relay/message/profileStyle";
import { Canvas } from "./canvas";
import { KICK_CHANNELS, KICK_EMOTES, TWITCH_CHANNEL, WORLD_CHANNELS } from "./catalog";
import { ChannelChat } from "./channel_chat";
import { BADGE_DRAWINGS, EMOTE_DRAWINGS } from "./drawings";
import { kickContent, twitchMessage } from "./lines";
import { makeSenders, PROFILE_STYLES, profileOf } from "./senders";

const senders = makeSenders();

describe("the world's chatters", () => {
  it("are about two thousand distinct names, each with a colour, some with a profile style", () => {
    expect(senders).toHaveLength(2000);
    expect(new Set(senders.map((sender) => sender.slug)).size).toBe(2000);
    for (const sender of senders) {
      expect(sender.username).toMatch(/^[A-Za-z0-9_]{3,25}$/);
      expect(sender.colour).toMatch(/^#[0-9A-F]{6}$/);
    }
    const styled = senders.filter((sender) => sender.style !== undefined).length;
    expect(styled).toBeGreaterThan(100);
    expect(styled).toBeLessThan(300);
  });

  it("wear profile styles that pass the program's checks: the gradient, and its pictures over https", () => {
    for (const style of PROFILE_STYLES) {
      const look = profileLook(profileOf(style, "https://cdn.mv.localhost:4000"));
      expect(look.nameGradient, style.gradient.Css).toBe(style.gradient.Css);
      expect(look.ringGradient).toBe(style.gradient.Css);
      expect(look.glow).toBe(style.gradient.Glow);
      expect(look.badge?.name).toBe(style.badge?.Name);
      expect(look.frame !== undefined).toBe(style.frame !== undefined);
    }
  });
});

describe("a channel's chat", () => {
  it("keeps its pace near the channel's rate, and bursts above it", () => {
    for (const channel of WORLD_CHANNELS) {
      const chat = new ChannelChat(channel, senders, 0);
      const rates = Array.from({ length: 20 * 600 }, (_, i) => chat.rate(i * 50));
      const mean = rates.reduce((sum, rate) => sum + rate, 0) / rates.length;
      expect(mean, channel.slug).toBeGreaterThan(channel.rate * 0.95);
      expect(mean, channel.slug).toBeLessThan(channel.rate * 1.35);
      expect(Math.max(...rates), channel.slug).toBeGreaterThan(channel.rate * channel.bursts.factor * 0.7);
    }
    const [quiet, busy] = [KICK_CHANNELS[0]!, KICK_CHANNELS.at(-1)!];
    expect([quiet.rate, busy.rate]).toEqual([1, 30]);
  });

  it("mixes greetings, questions, emote-only lines, replies, long lines and links, in the platform's form", () => {
    const channel = KICK_CHANNELS[2]!;
    const chat = new ChannelChat(channel, senders, 0);
    const said = Array.from({ length: 3000 }, () => chat.next(0));
    const words = new Set([...channel.moravelEmotes, ...channel.sevenTvEmotes].map((emote) => emote.name));
    const share = (check: (text: string, i: number) => boolean) =>
      said.filter(({ line }, i) => check(kickContent(line.tokens), i)).length / said.length;
    const emoteOnly = (i: number) =>
      said[i]!.line.tokens.every((token) => typeof token !== "string" || words.has(token));
    expect(share((text) => /^(hi|hello|hey|yo|hiii|evening|greetings|good morning)\b/.test(text))).toBeGreaterThan(
      0.03,
    );
    expect(share((text) => text.endsWith("?"))).toBeGreaterThan(0.05);
    expect(share((_, i) => emoteOnly(i))).toBeGreaterThan(0.1);
    expect(share((_, i) => said[i]!.line.replyTo !== undefined)).toBeGreaterThan(0.05);
    expect(share((text) => text.length > 120)).toBeGreaterThan(0.03);
    expect(share((text) => text.includes("https://"))).toBeGreaterThan(0.01);
    expect(new Set(said.map(({ sender }) => sender.slug)).size).toBeGreaterThan(channel.audience / 2);

    // Kick's emote tokens parse into the platform's emotes by name.
    const kickNames = new Set(KICK_EMOTES.map((emote) => emote.name));
    const parsed = said.flatMap(({ line }) => parseKickContent(kickContent(line.tokens), (id) => id));
    const emotes = parsed.filter((part) => part.type === "emote");
    expect(emotes.length).toBeGreaterThan(100);
    for (const emote of emotes) expect(kickNames.has(emote.value), emote.value).toBe(true);
  });

  it("gives Twitch fragments that make up the message's text", () => {
    const chat = new ChannelChat(TWITCH_CHANNEL, senders, 0);
    for (let i = 0; i < 500; i++) {
      const { text, fragments } = twitchMessage(chat.next(0).line.tokens);
      expect(fragments.map((fragment) => fragment.text).join("")).toBe(text);
    }
  });
});

describe("the drawings", () => {
  it("are pictures of several colours, each unlike the others", () => {
    const drawn = Object.entries({ ...EMOTE_DRAWINGS, ...BADGE_DRAWINGS }).map(([name, drawing]) => {
      const canvas = new Canvas(28);
      drawing(canvas);
      const png = canvas.encode();
      const { data } = PNG.sync.read(png);
      const colours = new Set<number>();
      for (let i = 0; i < data.length; i += 4) if (data[i + 3]! > 200) colours.add(data.readUInt32BE(i));
      expect(colours.size, name).toBeGreaterThanOrEqual(3);
      return png.toString("base64");
    });
    expect(new Set(drawn).size).toBe(drawn.length);
  });
});
