// The relay pages in both themes: a tab of three columns with messages, badges and emotes (one emote and
// one avatar fail to load, as outside pictures do), and the New tab page with search results.
import { afterAll, beforeAll, describe, it } from "vitest";
import { pageValue } from "../../driver/page";
import { kickChannel, navigateInPage, type RelayProgram, relayProgram } from "../../driver/relay_program";
import { waitForPath } from "../../driver/signed_in";
import { XWindow } from "../../driver/x11";
import { kickMessage } from "../../fakes/kick/kick";
import { solidPng } from "../../fakes/pictures/cdn";
import type { Certificates } from "../../fakes/server/certificates";
import { FakeServer } from "../../fakes/server/fake_server";
import { waitFor } from "../../fakes/server/processes";
import { shootBothThemes } from "./shoot";

const IMAGE_HOST = "images.mv.localhost";
const CHANNELS = [1, 2, 3].map(kickChannel);
const FOUND = [5, 6, 7].map(kickChannel);

// Kick's emote host, Moravel's CDN (Kick badges) and avatar server as one server of small pictures. The emote
// 404 and the avatar of "ghost" are missing.
async function imageHost(certificates: Certificates): Promise<FakeServer> {
  const server = await FakeServer.start(certificates);
  const png = (bytes: Buffer) => ({ headers: { "content-type": "image/png" }, body: bytes });
  server.route("GET", "/emotes/:id/fullsize", ({ params }) =>
    params.id === "404" ? { status: 404, body: "" } : png(solidPng(28, [250, 190, 30, 255])),
  );
  server.route("GET", "/KickBadges/:name", () => png(solidPng(16, [83, 252, 24, 255])));
  server.route("GET", "/:name/thumb", ({ params }) =>
    params.name === "ghost" ? { status: 404, body: "" } : png(solidPng(32, [120, 60, 200, 255])),
  );
  return server;
}

describe("relay pages", () => {
  let relay: RelayProgram;
  let images: FakeServer | undefined;
  let main: XWindow;
  const session = () => relay.program.session;

  beforeAll(async () => {
    relay = await relayProgram(
      { tabs: [{ id: "tab-three", channels: CHANNELS }], lastSelectedTab: "tab-three" },
      {
        windowManager: true,
        hits: FOUND.map((channel) => ({ Slug: channel.slug, Username: channel.username })),
        lookups: [...CHANNELS, ...FOUND],
        hosts: [IMAGE_HOST],
        services: async (certificates) => {
          images = await imageHost(certificates);
          const origin = images.origin(IMAGE_HOST);
          return { kick_emotes: origin, moravel_cdn: origin, moravel_avatar: origin };
        },
      },
    );
    main = await XWindow.find(relay.program.desktop, "Sablo");
  });
  afterAll(async () => {
    await relay?.stop();
    await images?.close();
  });

  it("shows a tab of three columns with messages, badges and emotes", async () => {
    await pageValue(session(), "the sidebar", "return !!document.querySelector(\"a[href='/app/relay']\")");
    await navigateInPage(relay, "/app/relay");
    await waitForPath(relay.program, "/app/relay/tab-three");
    const rooms = CHANNELS.map((channel) => `chatrooms.${channel.chatRoomId}.v2`);
    await waitFor(
      () => {
        const subscribed = new Set(relay.kick.open.flatMap((connection) => connection.subscribed));
        return rooms.every((room) => subscribed.has(room)) ? true : undefined;
      },
      20_000,
      "the three rooms",
    );
    const say = (channel: number, id: string, content: string, sender: Record<string, unknown>) => {
      const room = CHANNELS[channel]!.chatRoomId;
      relay.kick.chat(
        String(room),
        kickMessage({ id, chatroom_id: room, content, created_at: new Date().toISOString() }, sender),
      );
    };
    const mod = {
      id: 601,
      username: "ModMira",
      slug: "modmira",
      identity: { color: "#53FC18", badges: [{ type: "moderator", text: "Moderator" }] },
    };
    const vip = {
      id: 602,
      username: "VipVale",
      slug: "vipvale",
      identity: {
        color: "#FF6B9A",
        badges: [
          { type: "vip", text: "VIP" },
          { type: "og", text: "OG" },
        ],
      },
    };
    const plain = { id: 603, username: "ghost", slug: "ghost", identity: { color: "#8AB4F8", badges: [] } };
    say(0, "m1", "good evening chat [emote:37226:KEKW]", mod);
    say(0, "m2", "that play was clean, wasn't it?", plain);
    say(0, "m3", "[emote:37227:PogU] [emote:37228:catJAM] let's go", vip);
    say(1, "m4", "first time here, hi everyone", plain);
    say(1, "m5", "welcome! [emote:37226:KEKW]", mod);
    say(
      1,
      "m6",
      "a long message that wraps over several lines of the column to show how text flows beside the badges",
      vip,
    );
    say(2, "m7", "this emote is gone: [emote:404:Missing]", plain);
    say(2, "m8", "still loading the next round? [emote:37229:Clap]", vip);
    await pageValue(
      session(),
      "the messages",
      "return ['good evening chat', 'first time here', 'this emote is gone'].every((t) => document.body.innerText.includes(t))",
    );
    await shootBothThemes(relay.program, "relay-tab");
  });

  it("shows the New tab page with search results", async () => {
    await navigateInPage(relay, "/app/relay/new");
    await waitForPath(relay.program, "/app/relay/new");
    await pageValue(
      session(),
      "the search box",
      "return document.activeElement?.placeholder === 'Search for a streamer'",
    );
    await main.activate();
    for (const key of "streamer".split("")) await main.key(key);
    await pageValue(session(), "the results", "return document.querySelectorAll('[cmdk-item]').length === 3");
    await shootBothThemes(relay.program, "relay-new");
  });
});
