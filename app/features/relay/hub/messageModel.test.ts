import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { chatHubConfig } from "~/test/chatHub";
import { type ChatServices, startChatServices } from "../../../../fakes/chat/services";
import { kickMessage } from "../../../../fakes/kick/kick";
import { moravelEmote } from "../../../../fakes/moravel/chat";
import { sevenTvAnswer, sevenTvEmote } from "../../../../fakes/seventv/seventv";
import { ChatLog } from "./ChatLog";
import { applyChannelEmotes } from "./emotes/applyChannelEmotes";
import { loadThirdPartyEmotes } from "./emotes/channelEmotes";
import { KickMessageParser } from "./kick/KickMessageParser";
import type { ChatHubConfig, ChatMessage, EmoteTable, FetchFunction } from "./types";
import { UserProfileCache } from "./UserProfileCache";

let services: ChatServices;
let config: ChatHubConfig;

beforeAll(async () => {
  services = await startChatServices();
  config = chatHubConfig(services);
});
afterAll(() => services.close());
beforeEach(() => {
  services.routes.profiles.clear();
  services.routes.levels.clear();
  services.routes.emotes.clear();
});

function recordingLog() {
  const lines: string[] = [];
  return { lines, log: new ChatLog({ warn: (line) => lines.push(line), error: (line) => lines.push(line) }) };
}

async function parserFor(slug: string, badges: unknown): Promise<KickMessageParser> {
  services.kick.channel(slug, { body: { slug, subscriber_badges: badges } });
  const parser = new KickMessageParser(
    config,
    new UserProfileCache(config.Moravel.Api.uri, config.Moravel.overloads.fetchFunction),
    slug,
  );
  await parser.subBadgesLoaded;
  return parser;
}

const image = (months: unknown) => ({
  months,
  badge_image: { src: `https://files.kick.example/sub/${String(months)}` },
});

describe("subscriber badges", () => {
  it("take the largest tier strictly below the month count, else the CDN's image", async () => {
    const parser = await parserFor("badges", [
      image(1),
      image(2),
      image(3),
      image(1e12),
      image(-1),
      image(2.5),
      image("4"),
    ]);
    expect([...parser.subBadges.keys()].sort((a, b) => a - b)).toEqual([1, 2, 3, 1e12]);
    const cdn = "https://cdn.mv.localhost/KickBadges/subscriber.png";
    expect.soft(parser.getSubscriberBadge(3)).toBe("https://files.kick.example/sub/2");
    expect.soft(parser.getSubscriberBadge(1)).toBe(cdn);
    expect.soft(parser.getSubscriberBadge(Number.MAX_VALUE)).toBe("https://files.kick.example/sub/1000000000000");
    expect.soft(parser.getSubscriberBadge(-5)).toBe(cdn);
    expect.soft(parser.getSubscriberBadge(Number.NaN)).toBe(cdn);
  });

  it("stay on the CDN's image when the channel answer is not JSON", async () => {
    services.kick.channel("broken", { body: "<html>" });
    const parser = new KickMessageParser(
      config,
      new UserProfileCache(config.Moravel.Api.uri, config.Moravel.overloads.fetchFunction),
      "broken",
    );
    await parser.subBadgesLoaded;
    expect(parser.subBadges.size).toBe(0);
    expect(parser.getSubscriberBadge(12)).toBe("https://cdn.mv.localhost/KickBadges/subscriber.png");
  });
});

describe("parseChatMessage", () => {
  it("builds the record with badges, reply, profile, level and parts", async () => {
    const parser = await parserFor("caster", [image(0)]);
    services.routes.profiles.set("kick/viewer", { status: 404, body: { gradient: { ID: 1 } } });
    services.routes.levels.set("caster/501", { status: 500, body: { exp: 5, level: 2, requiredExp: 10, other: true } });
    const message = kickMessage(
      {
        metadata: {
          original_message: { id: "o-1", content: "earlier" },
          original_sender: { id: 9, username: "Other" },
        },
      },
      {
        identity: {
          color: "#123456",
          badges: [
            { type: "subscriber", text: "Sub", count: 1 },
            { type: "subscriber", text: "Sub", count: 0 },
            { type: "vip", text: "VIP" },
          ],
        },
      },
    );
    const chat = await parser.parseChatMessage("77", message);
    expect(chat).toEqual({
      id: "k-1",
      type: "chat",
      origin: "kick",
      createdAt: "2026-12-16T15:07:00.000Z",
      chatRoomId: "77",
      user: {
        name: "Viewer",
        slug: "viewer",
        color: "#123456",
        id: 501,
        badges: [
          { type: "subscriber", text: "Sub", count: 1, img: "https://files.kick.example/sub/0" },
          { type: "subscriber", text: "Sub", count: 0, img: "https://cdn.mv.localhost/KickBadges/subscriber.png" },
          { type: "vip", text: "VIP", img: "https://cdn.mv.localhost/KickBadges/vip.png" },
        ],
        avatarUrl: "https://avatar.mv.localhost/viewer/thumb",
      },
      extra: {
        replyMessage: { sender: { id: 9, username: "Other" }, message: { id: "o-1", content: "earlier" } },
        level: { exp: 5, level: 2, requiredExp: 10 },
      },
      reactions: {},
      parts: [
        { type: "text", value: "hello" },
        { type: "emote", value: "KEKW", src: "https://files.kick.example/emotes/37226/fullsize" },
        { type: "text", value: "world" },
      ],
      MVUser: { gradient: { ID: 1 } },
    });
  });

  it("delivers a message whose profile and level requests fail, without them", async () => {
    const parser = await parserFor("down", []);
    services.routes.levels.set("down/501", { drop: true });
    services.routes.profiles.set("kick/viewer", { body: "not json" });
    const chat = await parser.parseChatMessage("77", kickMessage());
    expect(chat.MVUser).toBeUndefined();
    expect(chat.extra).toEqual({});
  });

  it.each([
    ["no sender", kickMessage({ sender: undefined })],
    ["no identity", kickMessage({}, { identity: undefined })],
    ["no badge list", kickMessage({}, { identity: { color: "#fff" } })],
    ["no content", kickMessage({ content: undefined })],
    ["not an object", "text"],
  ])("fails on a message with %s", async (_, message) => {
    const parser = await parserFor("bad", []);
    await expect(parser.parseChatMessage("77", message)).rejects.toThrow(/malformed/);
  });

  it("asks nothing for a slug the address builder refuses, and draws no such badge", async () => {
    const parser = await parserFor("safe", []);
    const before = services.moravel.requests.length;
    const chat = await parser.parseChatMessage(
      "77",
      kickMessage({}, { slug: "..", identity: { badges: [{ type: "..", text: "x" }] } }),
    );
    expect(chat.user.badges[0]!.img).toBe("");
    expect(chat.user.avatarUrl).toBe("");
    expect(services.moravel.requests.slice(before).map((r) => r.path)).toEqual(["/api/v1/channel/kick/safe/level/501"]);
  });
});

describe("UserProfileCache", () => {
  it("gives a sender's later message the profile fetched for the earlier one", async () => {
    const cache = new UserProfileCache(config.Moravel.Api.uri, config.Moravel.overloads.fetchFunction);
    services.routes.profiles.set("kick/fan", { body: { version: 1 } });
    expect((await cache.getUser("kick", "fan")).channel).toEqual({ version: 1 });
    services.routes.profiles.set("kick/fan", { body: { version: 2 } });
    expect((await cache.getUser("kick", "fan")).channel).toEqual({ version: 1 });
    expect((await cache.getUser("kick", "fan")).channel).toEqual({ version: 2 });
  });

  it("keeps at most its limit of slugs, the least recently looked-up out first, and treats names as plain keys", async () => {
    const answers: FetchFunction = async (url) => new Response(JSON.stringify({ url }));
    const cache = new UserProfileCache("https://api.mv.localhost", answers, 3);
    for (const slug of ["a", "__proto__", "constructor", "a", "d"]) await cache.getUser("kick", slug);
    expect([...cache.cache.keys()]).toEqual(["constructor", "a", "d"]);
    expect(cache.cache.get("constructor")!.channel).toEqual({
      url: "https://api.mv.localhost/api/v1/channel/kick/constructor",
    });
  });
});

function message(parts: ChatMessage["parts"], MVUser?: ChatMessage["MVUser"]): ChatMessage {
  return {
    id: "1",
    type: "chat",
    origin: "kick",
    createdAt: "",
    chatRoomId: "1",
    user: { name: "", slug: "", color: "", id: 1, badges: [], avatarUrl: "" },
    extra: {},
    reactions: {},
    parts,
    MVUser,
  } as ChatMessage;
}

const urls = (name: string) => ({
  "1x": `https://e.example/${name}/1x`,
  "2x": `https://e.example/${name}/2x`,
  "4x": `https://e.example/${name}/4x`,
});

describe("applyChannelEmotes", () => {
  const table: EmoteTable = new Map([
    ["pog", { name: "pog", urls: urls("pog"), nsfw: false, provider: "Moravel" }],
    ["hot", { name: "hot", urls: urls("hot"), nsfw: true, provider: "7TV" }],
  ]);
  const emote = (name: string, provider: string, nsfw = false) => ({
    type: "emote",
    value: name,
    isCustom: true,
    isPersonal: false,
    src: urls(name)["2x"],
    srcSet: urls(name),
    provider,
    nsfw,
  });

  it.each([
    [
      "a word equal to a name",
      "say  pog now",
      [{ type: "text", value: "say  " }, emote("pog", "Moravel"), { type: "text", value: " now" }],
    ],
    ["a name with punctuation stays text", "pog, POG", [{ type: "text", value: "pog, POG" }]],
    ["only names", "pog hot", [emote("pog", "Moravel"), { type: "text", value: " " }, emote("hot", "7TV", true)]],
    [
      "an inherited property name stays text",
      "constructor __proto__",
      [{ type: "text", value: "constructor __proto__" }],
    ],
  ])("%s", (_, value, parts) => {
    expect(applyChannelEmotes(message([{ type: "text", value }]), table).parts).toEqual(parts);
  });

  it("lets the sender's own emote replace the channel's of that name, for that sender only, and keeps emote parts", () => {
    const kick = { type: "emote" as const, value: "KEKW", src: "https://files.kick.example/emotes/1/fullsize" };
    const own = {
      emotes: [{ name: "pog", urls: urls("mine"), nsfw: false, provider: "Moravel" }, { name: 5 }, "junk"],
    };
    const mine = applyChannelEmotes(message([kick, { type: "text", value: "pog" }], own), table);
    expect(mine.parts).toEqual([kick, { ...emote("mine", "Moravel"), value: "pog" }]);
    expect(applyChannelEmotes(message([{ type: "text", value: "pog" }]), table).parts).toEqual([
      emote("pog", "Moravel"),
    ]);
    expect(table.get("pog")!.urls).toEqual(urls("pog"));
  });
});

describe("loadThirdPartyEmotes", () => {
  it("adds the Moravel service's emotes, then 7TV's, the first of a name winning", async () => {
    services.routes.emotes.set("c1/kick", {
      body: { emotes: [moravelEmote("pog"), moravelEmote("hot", true), moravelEmote("pog")] },
    });
    services.seventv.user("kick", "u1", { body: sevenTvAnswer([sevenTvEmote("hot"), sevenTvEmote("wave")]) });
    const { lines, log } = recordingLog();
    const tables = new Map<string, EmoteTable>();
    await loadThirdPartyEmotes(config, log, tables, "kick", "c1", "u1");
    const table = tables.get("kick:c1")!;
    expect([...table.values()].map((e) => [e.name, e.provider, e.nsfw])).toEqual([
      ["pog", "Moravel", false],
      ["hot", "Moravel", true],
      ["wave", "7TV", false],
    ]);
    expect(table.get("pog")!.urls["2x"]).toBe("https://cdn.mv.localhost/emotes/pog/2x");
    expect(table.get("wave")!.urls).toEqual({
      "1x": "//cdn.7tv.example/emote/wave/1x.webp",
      "2x": "//cdn.7tv.example/emote/wave/2x.webp",
      "4x": "//cdn.7tv.example/emote/wave/4x.webp",
    });
    expect(lines).toEqual(["[WARN] Duplicate emote name: pog", "[WARN] Duplicate emote name: hot"]);
  });

  it("logs what a source lacks or fails at, keeping what was read before", async () => {
    services.routes.emotes.set("c2/kick", { body: { nothing: [] } });
    const short = {
      name: "short",
      data: {
        name: "short",
        host: { url: "//x", files: [{ name: "1x.avif" }, { name: "2x.avif" }, { name: "3x.avif" }] },
      },
    };
    services.seventv.user("kick", "u2", { body: sevenTvAnswer([sevenTvEmote("first"), short, sevenTvEmote("after")]) });
    const { lines, log } = recordingLog();
    const tables = new Map<string, EmoteTable>();
    await loadThirdPartyEmotes(config, log, tables, "kick", "c2", "u2");
    expect([...tables.get("kick:c2")!.keys()]).toEqual(["first"]);
    expect(lines[0]).toBe("[WARN] No emotes found for c2");
    expect(lines[1]).toMatch(/^\[ERROR\] Error loading 7TV emotes: MalformedError: malformed emote file$/);

    const failing = recordingLog();
    services.routes.emotes.set("c3/kick", { body: "<html>" });
    await loadThirdPartyEmotes(config, failing.log, tables, "kick", "c3", "missing");
    expect(failing.lines[0]).toMatch(/^\[ERROR\] Error loading Moravel emotes: SyntaxError/);
    expect(failing.lines[1]).toBe("[WARN] No emotes found for missing");
    expect(tables.has("kick:c3")).toBe(false);
  });
});
