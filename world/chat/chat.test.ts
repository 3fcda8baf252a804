import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { kickChannelOf, searchOptions } from "~/features/relay/api/searchAnswers";
import { ChatHub } from "~/features/relay/hub/ChatHub";
import type { ChatChannel } from "~/features/relay/hub/ChatHub";
import { ChatLog } from "~/features/relay/hub/ChatLog";
import type { ChatHubConfig, ChatMessage, FetchFunction } from "~/features/relay/hub/types";
import { profileLook } from "~/features/relay/message/profileStyle";
import { httpsImage } from "~/features/relay/message/safeImage";
import { checkedTabs } from "~/features/relay/stores/relayTabs";
import { collect } from "../../app/test/chatHub";
import { KickFake } from "../../fakes/kick/kick";
import { API_HOST, MoravelApi } from "../../fakes/moravel/api";
import { type Certificates, makeCertificates } from "../../fakes/server/certificates";
import { FakeServer } from "../../fakes/server/fake_server";
import { withTimeout } from "../../fakes/server/processes";
import { sharedServices, type WorldPart } from "../part";
import { worldClients } from "../test/node_client";
import { KICK_CHANNELS } from "./catalog";
import { CHAT_HOSTS, startWorldChat } from "./chat";

let dir: string;
let certificates: Certificates;
let api: MoravelApi;
let kick: KickFake;
let cdn: FakeServer;
let part: WorldPart;
let hub: ChatHub;
let signedIn: FetchFunction;
let plain: FetchFunction;
// Before the world's chat began: its channels' past lines are older, every live line newer.
let chatStarted: number;

// The hub's configuration as the program makes it from the configured services.
function hubConfig(services: Record<string, string>): ChatHubConfig {
  const moravel = api.origin();
  return {
    Moravel: {
      Socket: { uri: `${moravel.replace(/^https/, "wss")}/ws` },
      Api: { uri: moravel },
      overloads: { fetchFunction: signedIn },
    },
    Kick: {
      Pusher: {
        uri: `${services.kick_pusher}/app/5e0a7c13d9b2f8460c1e?protocol=7&client=js&version=7.6.0&flash=false`,
      },
      Api: { uri: services.kick_api! },
      Emotes: { uri: services.kick_emotes! },
    },
    Twitch: {
      EventSub: { uri: `${services.twitch_eventsub}/ws` },
      Emotes: { uri: services.twitch_emotes! },
      Avatars: { uri: services.twitch_avatar! },
      overloads: { eventSub: { fetchFunction: signedIn, subscriptionUrl: `${moravel}/api/v2/app/twitch` } },
    },
    SevenTV: { Api: { uri: services.seventv_api! } },
    Assets: { Avatar: { uri: services.moravel_avatar! }, Cdn: { uri: services.moravel_cdn! } },
    pageFetch: plain,
  };
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "sablo-world-chat-"));
  certificates = makeCertificates(dir, [API_HOST, ...CHAT_HOSTS]);
  [api, kick, cdn] = await Promise.all([
    MoravelApi.start(certificates),
    KickFake.start(certificates),
    FakeServer.start(certificates),
  ]);
  chatStarted = Date.now();
  part = await startWorldChat({
    folder: dir,
    certificates,
    api,
    kick,
    cdn,
    spawn: () => {
      throw new Error("the chat part starts no program");
    },
    say: () => {},
  });
  const token = api.issueToken();
  const clients = worldClients(certificates);
  plain = clients.fetch;
  signedIn = (url, init = {}) =>
    clients.fetch(url, { ...init, headers: { ...init.headers, Authorization: `Bearer ${token}` } });
  hub = new ChatHub(
    hubConfig({ ...sharedServices(kick, cdn), ...part.services }),
    clients.Socket,
    new ChatLog({ warn: () => {}, error: () => {} }),
  );
});

afterAll(async () => {
  hub?.kick.socket.close();
  hub?.twitch.socket.close();
  hub?.moravelSocket.close();
  await part?.stop();
  await Promise.all([api?.close(), kick?.close(), cdn?.close()]);
  rmSync(dir, { recursive: true, force: true });
});

// The channels of the first run's tabs, as the program reads its stored file.
function firstRunChannels() {
  const file = part.firstRun!["relay.json"] as { storage: string };
  const { state } = JSON.parse(JSON.parse(file.storage).json) as { state: { tabs: unknown; lastSelectedTab: string } };
  const tabs = checkedTabs(state.tabs);
  expect(tabs[0]!.id).toBe(state.lastSelectedTab);
  return tabs.map((tab) => tab.channels);
}

function joinChannel(channel: ReturnType<typeof firstRunChannels>[number][number]): ChatChannel {
  const joined = hub.getChannel({
    platform: channel.platform,
    channelId: String(channel.channelId),
    chatRoomId: String(channel.chatRoomId),
    userId: channel.userId,
    slug: channel.slug,
  });
  if ("loadHistory" in joined) joined.loadHistory();
  return joined;
}

async function picture(address: string): Promise<PNG> {
  const response = await plain(address);
  expect(response.status, address).toBe(200);
  return PNG.sync.read(Buffer.from(await response.arrayBuffer()));
}

const colours = (png: PNG) => {
  const seen = new Set<number>();
  for (let i = 0; i < png.data.length; i += 4) if (png.data[i + 3]! > 0) seen.add(png.data.readUInt32BE(i));
  return seen.size;
};

describe("the world's chat", () => {
  it("fills the first run's tabs with lines whose badges, emotes and profile styles the program draws", async () => {
    const [relayTab, twitchTab] = firstRunChannels();
    expect(relayTab!.map((channel) => channel.platform)).toEqual(["kick", "kick", "kick"]);
    expect(twitchTab!.map((channel) => channel.platform)).toEqual(["twitch"]);
    const channels = [...relayTab!, ...twitchTab!].map(joinChannel);
    const lines = channels.map((channel) => collect(channel));
    const kickMessages = () => lines.slice(0, 3).flatMap(({ received }) => received);
    const has = (check: (message: ChatMessage) => boolean) => kickMessages().some(check);
    const emoteFrom = (provider: string) => (message: ChatMessage) =>
      message.parts.some((part) => part.type === "emote" && (part.provider ?? "Kick") === provider);
    const wanted = {
      badges: (message: ChatMessage) => message.user.badges.some((badge) => httpsImage(badge.img)),
      reply: (message: ChatMessage) => message.extra.replyMessage !== undefined,
      styled: (message: ChatMessage) => profileLook(message.MVUser).nameGradient !== undefined,
      kick: emoteFrom("Kick"),
      moravel: emoteFrom("Moravel"),
      sevenTv: emoteFrom("7TV"),
    };
    await Promise.all(lines.slice(0, 3).map(({ until }) => until((received) => received.length >= 30)));
    await Promise.all(Object.values(wanted).map((check) => lines[2]!.until(() => has(check))));
    await lines[3]!.until((received) => received.some((message) => message.user.badges.some((badge) => badge.img)));

    // Each kind of picture a row shows answers a drawing, not a flat square.
    const found = (check: (message: ChatMessage) => boolean) => kickMessages().find(check)!;
    const twitchMessage = lines[3]!.received.find((message) => message.user.badges.some((badge) => badge.img))!;
    const styled = kickMessages()
      .map((message) => profileLook(message.MVUser))
      .find((look) => look.badge || look.frame);
    const addresses = [
      found(wanted.badges).user.badges[0]!.img,
      found(wanted.badges).user.avatarUrl,
      ...["Kick", "Moravel", "7TV"]
        .map((provider) =>
          found(emoteFrom(provider)).parts.find(
            (part) => part.type === "emote" && (part.provider ?? "Kick") === provider,
          )!,
        )
        .map((part) => httpsImage((part as { src: string }).src)!),
      twitchMessage.user.badges[0]!.img,
      `${part.services.twitch_avatar}/${twitchMessage.user.name}`,
      ...(styled ? [styled.badge?.url ?? styled.frame!] : []),
    ];
    for (const address of addresses) expect(colours(await picture(address)), address).toBeGreaterThanOrEqual(3);
  });

  it("brings a Kick channel's 30 past lines at once on joining, all older than the join", async () => {
    const joinedAt = Date.now();
    const lines = collect(joinChannel(firstRunChannels()[0]![1]!));
    const past = () => lines.received.filter((message) => Date.parse(message.createdAt) < chatStarted);
    await withTimeout(
      lines.until(() => past().length >= 30),
      10_000,
      "the channel's past lines",
    );
    expect(past()).toHaveLength(30);
    expect(past().every((message) => Date.parse(message.createdAt) < joinedAt)).toBe(true);
  });

  it("finds each Kick channel through the search, and its lookup makes the channel a tab stores", async () => {
    for (const channel of KICK_CHANNELS) {
      const query = channel.username.slice(0, 5).toLowerCase();
      const answer = await (await signedIn(`${api.origin()}/api/v1/stats/search?q=${query}`)).json();
      expect(searchOptions(answer).map((option) => option.value)).toContain(channel.slug);
      const lookup = await plain(`${sharedServices(kick, cdn).kick_api}/api/v2/channels/${channel.slug}`);
      expect(kickChannelOf(await lookup.json())).toEqual({
        channelId: channel.channelId,
        chatRoomId: channel.chatRoomId,
        userId: channel.userId,
        slug: channel.slug,
        platform: "kick",
        username: channel.username,
      });
    }
  });

  it("echoes a line sent from a column into its channel as the signed-in user, and refuses an unknown channel or an empty line", async () => {
    const [relayTab] = firstRunChannels();
    const channel = joinChannel(relayTab![0]!);
    const lines = collect(channel);
    await channel.sendMessage("hello from the column [emote:39002:LaughHard]");
    await lines.until((received) => received.some((message) => message.user.name === "Streamer"));
    const own = lines.received.find((message) => message.user.name === "Streamer")!;
    expect(own.parts).toEqual([
      { type: "text", value: "hello from the column" },
      { type: "emote", value: "LaughHard", src: `${part.services.kick_emotes}/emotes/39002/fullsize` },
    ]);
    const send = (body: unknown) =>
      signedIn(`${api.origin()}/api/v2/app/kick/chat/send`, { method: "POST", body: JSON.stringify(body) });
    expect((await send({ broadcaster_user_id: 1, content: "hi", type: "user" })).status).toBe(404);
    expect((await send({ broadcaster_user_id: relayTab![0]!.userId, content: " ", type: "user" })).status).toBe(422);
  });
});
