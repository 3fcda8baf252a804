import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { FakeServer } from "../../../../fakes/server/fake_server";
import { fetchVods, readClips, readVods, vodsQuery } from "./videos";

const vod = {
  id: 7,
  session_title: "<b>Stream</b>",
  created_at: "2026-12-01 20:00:00",
  source: "https://s.example/m.m3u8",
};

describe("reading Kick's answers", () => {
  it.each([
    ["a number", 5_000, 5_000],
    ["a text", "5", 0],
    ["null", null, 0],
    ["absent", undefined, 0],
    ["not finite", Number.POSITIVE_INFINITY, 0],
  ])("takes a duration given as %s as %j", (_case, duration, expected) => {
    expect(readVods([{ ...vod, duration }])![0]!.duration).toBe(expected);
    expect(readClips({ clips: [{ duration }] })![0]!.duration).toBe(expected);
  });

  it("keeps texts as they are, empties missing ones and drops previews that are not https", () => {
    expect(
      readVods([
        { ...vod, thumbnail: { src: "https://img.example/a.jpg" } },
        { thumbnail: { src: "http://img.example/b.jpg" }, session_title: 3 },
        null,
      ]),
    ).toEqual([
      {
        id: "7",
        thumbnail: "https://img.example/a.jpg",
        title: "<b>Stream</b>",
        createdAt: vod.created_at,
        source: vod.source,
        duration: 0,
      },
      { id: "#1", thumbnail: undefined, title: "", createdAt: "", source: "", duration: 0 },
      { id: "#2", thumbnail: undefined, title: "", createdAt: "", source: "", duration: 0 },
    ]);
    expect(
      readClips({
        clips: [
          {
            id: "c1",
            title: "Clip",
            creator: { username: "me" },
            clip_url: "https://c.example/p.m3u8",
            thumbnail_url: "javascript:x",
          },
        ],
      }),
    ).toEqual([
      { id: "c1", thumbnail: undefined, title: "Clip", creator: "me", url: "https://c.example/p.m3u8", duration: 0 },
    ]);
  });

  it.each([
    ["an object for VODs", () => readVods({ data: [] })],
    ["a text for VODs", () => readVods("[]")],
    ["clips without a list", () => readClips({ clips: {} })],
    ["a list for clips", () => readClips([])],
  ])("reads %s as no list", (_case, read) => {
    expect(read()).toBeNull();
  });
});

describe("vodsQuery", () => {
  let kick: FakeServer;
  beforeAll(async () => {
    kick = await FakeServer.start();
    kick.route("GET", "/api/v2/channels/:slug/videos", { status: 500, body: [vod] });
  });
  afterAll(() => kick.close());
  afterEach(() => installBridge(undefined));

  it("asks for one encoded slug segment, whatever the status, and only for a slug", async () => {
    const bridge = installFakeBridge();
    (bridge.services as Record<string, string>).kick_api = `${kick.origin()}/`;
    const got = await fetchVods("a/b?c#d%");
    expect(kick.requests.at(-1)!.path).toBe("/api/v2/channels/a%2Fb%3Fc%23d%25/videos");
    expect(kick.requests.at(-1)!.params.slug).toBe("a/b?c#d%");
    expect(kick.requests.at(-1)!.headers.authorization).toBeUndefined();
    expect(got?.[0]?.title).toBe("<b>Stream</b>");
    expect(vodsQuery("").enabled).toBe(false);
  });
});
