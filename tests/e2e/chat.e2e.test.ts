import { describe, expect, it } from "vitest";
import { kickChannel, relayFile } from "../../driver/relay_program";
import { signedInForFile } from "../../driver/signed_in";
import { hostileLines, hostileSender, malformedFrames } from "../../fakes/chat/corpus";
import { KICK_HOST, type KickFake, kickMessage } from "../../fakes/kick/kick";
import type { ChatRoutes } from "../../fakes/moravel/chat";
import { FakeServer } from "../../fakes/server/fake_server";
import { waitFor } from "../../fakes/server/processes";
import { SEVENTV_HOST, type SevenTvFake, sevenTvAnswer, sevenTvEmote } from "../../fakes/seventv/seventv";
import type { TwitchEventSubFake } from "../../fakes/twitch/eventsub";

// A host the window's CORS allow list does not name.
const OTHER_HOST = "other.mv.localhost";

const history = { data: { messages: [kickMessage({ id: "h1" })], cursor: "x" } };
const emotes = sevenTvAnswer([sevenTvEmote("wave")]);
// A stored tab the page joins at once, so that hostile lines reach a room it reads.
const joined = kickChannel(1);
const JOINED_ROOM = `chatrooms.${joined.chatRoomId}.v2`;

describe("chat connections in the running program", () => {
  let kick: KickFake;
  let twitch: TwitchEventSubFake;
  let seventv: SevenTvFake;
  let other: FakeServer;
  let routes: ChatRoutes;
  const duringBoot: number[][] = [];
  const counts = () => [routes.sockets.length, kick.connections.length, twitch.connections.length];

  const signedIn = signedInForFile(() => ({
    chat: true,
    hosts: [OTHER_HOST],
    storeFiles: { "relay.json": relayFile([{ id: "tab-1", channels: [joined] }], "tab-1") },
    setUp: async (fakes) => {
      const { api } = fakes;
      [routes, kick, twitch, seventv] = [fakes.chatRoutes!, fakes.kick!, fakes.twitch!, fakes.seventv!];
      other = await FakeServer.start(fakes.certificates);
      kick.history("c1", { body: history });
      seventv.user("kick", "1", { body: emotes });
      other.route("GET", "/data", { body: { no: "cors" } });
      // The first boot stage: what chat connections exist while it runs.
      api.server.route("GET", "/api/v1/global/health", () => {
        duringBoot.push(counts());
        return api.health;
      });
    },
  }));

  const page = <T>(script: string, ...args: unknown[]) => signedIn().program.session.executeAsync<T>(script, ...args);
  const until = (check: () => boolean, what: string, ms = 20_000) =>
    waitFor(async () => (check() ? true : undefined), ms, what);

  it("opens no chat connection during boot, and the three at the first entry into /app", async () => {
    expect(duringBoot.length).toBeGreaterThan(0);
    expect(duringBoot.every((seen) => seen.every((n) => n === 0))).toBe(true);
    await until(() => counts().every((n) => n >= 1), "the three chat connections");
    expect(counts()).toEqual([1, 1, 1]);
  });

  it("reads Kick's history and 7TV's answer whole through the page's fetch, without CORS headers, and not an unlisted host", async () => {
    const read = `const [url, done] = arguments;
      fetch(url).then((r) => r.text()).then((text) => done({ text }), (error) => done({ error: String(error) }));`;
    expect(await page(read, `${kick.server.origin(KICK_HOST)}/api/v2/channels/c1/messages`)).toEqual({
      text: JSON.stringify(history),
    });
    expect(await page(read, `${seventv.server.origin(SEVENTV_HOST)}/v3/users/kick/1`)).toEqual({
      text: JSON.stringify(emotes),
    });
    expect(await page<{ error?: string }>(read, `${other.origin(OTHER_HOST)}/data`)).toHaveProperty("error");
    expect(other.requests.length).toBeLessThanOrEqual(1);
  });

  it("answers Pusher's ping with a pong and stays connected", async () => {
    await until(() => kick.open.length === 1, "an open Pusher connection");
    const connection = kick.open[0]!;
    const checked = kick.ping();
    await until(() => connection.pongs === 1, "the pong");
    await checked;
    expect(connection.socket.readyState).toBe(1);
  });

  it("keeps running through malformed and hostile frames", async () => {
    await until(() => kick.open[0]?.subscribed.includes(JOINED_ROOM) === true, "the stored tab's room joined");
    const connection = kick.open[0]!;
    for (const frame of malformedFrames) {
      twitch.sendRaw(frame);
      for (const socket of routes.sockets) socket.send(frame);
      kick.sendRaw(frame);
    }
    for (const [i, line] of hostileLines.entries())
      kick.chat(
        String(joined.chatRoomId),
        kickMessage({ id: `hostile-${i}`, chatroom_id: joined.chatRoomId, content: line.content }, hostileSender),
      );
    // Pusher's frames are read in order: the pong to a ping sent after them shows that all were read.
    const pongs = connection.pongs;
    void kick.ping();
    await until(() => connection.pongs === pongs + 1, "the pong after the frames");
    expect(await page("arguments[0](location.pathname)")).toBe("/app");
    expect(kick.open).toEqual([connection]);
    expect(twitch.open).toHaveLength(1);
  });

  it("reopens each connection after the fake closes it", async () => {
    const before = counts();
    for (const socket of routes.sockets) socket.close();
    kick.closeAll();
    twitch.closeAll();
    await until(() => counts().every((n, i) => n === before[i]! + 1), "the three connections again", 30_000);
    // EventSub welcomes the new connection; the program waits for it and subscribes nothing it has not joined.
    expect(twitch.open).toHaveLength(1);
  });
});
