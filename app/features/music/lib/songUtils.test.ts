import { createHash } from "node:crypto";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { fetch } from "~/lib/shell/http";
import { installFakeBridge } from "~/test/fake";
import { installFakeHttp } from "~/test/fakeHttp";
import { addMusicRoutes, type MoravelMusic } from "../../../../fakes/moravel/music";
import { FakeServer } from "../../../../fakes/server/fake_server";
import { createSongUtils } from "./songUtils";

const TOKEN = "t1";
let server: FakeServer;
let music: MoravelMusic;
let sent: ReturnType<typeof installFakeHttp>["sent"];

const songs = createSongUtils((url, init = {}) =>
  fetch(url, { ...init, headers: { ...init.headers, Authorization: `Bearer ${TOKEN}` } }),
);
const song = { title: "Title <b>", artist: "Artist\r\n--x", cover: "Y292ZXI=", app: "vlc" };
const hashOf = (s: typeof song) =>
  createHash("sha256")
    .update(s.title + s.artist + s.app)
    .digest("hex");

beforeAll(async () => {
  server = await FakeServer.start();
});
afterAll(() => server.close());

beforeEach(() => {
  server.requests.length = 0;
  music = addMusicRoutes({ server, authorized: (request) => request.headers.authorization === `Bearer ${TOKEN}` });
  const fake = installFakeBridge();
  fake.services.moravel_api = server.origin();
  ({ sent } = installFakeHttp(fake));
});
afterEach(() => installBridge(undefined));

describe("song reporting", () => {
  it("sends the cover of an unknown song, then only its hash, and asks without the token", async () => {
    await songs.reportSong(song);
    await songs.reportSong(song);
    const checks = server.requests.filter((request) => request.path.startsWith("/api/v2/music/checkHash/"));
    expect(checks.map((request) => [request.path, request.headers.authorization])).toEqual([
      [`/api/v2/music/checkHash/${hashOf(song)}`, undefined],
      [`/api/v2/music/checkHash/${hashOf(song)}`, undefined],
    ]);
    expect(music.created.map((created) => created.fields)).toEqual([
      [
        ["title", song.title],
        ["artist", song.artist],
        ["app", "vlc"],
        ["cover", "Y292ZXI="],
      ],
      [
        ["title", song.title],
        ["artist", song.artist],
        ["app", "vlc"],
        ["coverHash", hashOf(song)],
      ],
    ]);
    expect(music.created[0]!.authorization).toBe(`Bearer ${TOKEN}`);
    expect(music.covers.get(hashOf(song))?.toString()).toBe("cover");
  });

  it.each([
    ["an error status with a JSON body", { status: 500, body: { status: "success" } }, "coverHash"],
    ["a body that is not JSON", { body: "success" }, "cover"],
    ["a dropped connection", { drop: true }, "cover"],
  ])("reads the hash check's %s by its body alone", async (_, reply, field) => {
    music.script("checkHash", reply);
    await songs.reportSong(song);
    expect(music.created[0]!.fields.at(-1)![0]).toBe(field);
  });

  it("fails on a history answer that is not JSON, but takes a refusal with a JSON body", async () => {
    music.script("create", { body: "<html>oops</html>" });
    await expect(songs.reportSong(song)).rejects.toThrow();
    music.script("create", { status: 403, body: { error: "no" } });
    await expect(songs.reportSong(song)).resolves.toEqual({ error: "no" });
  });
});

describe("progress, history and deletion", () => {
  it("sends progress as JSON in its key order and logs a failure without passing it on", async () => {
    await songs.updateSongProgress({ songLength: 200, playHead: 12, paused: false });
    const request = server.requests.at(-1)!;
    expect([request.method, request.headers["content-type"], request.body]).toEqual([
      "PATCH",
      "application/json",
      '{"songLength":200,"playHead":12,"paused":false}',
    ]);
    music.script("progress", { drop: true });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(songs.updateSongProgress({ songLength: 1, playHead: 0, paused: true })).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith("Failed to update song progress:", expect.anything());
  });

  it("lists, deletes by an encoded id, and fails a history without a data list", async () => {
    await songs.reportSong(song);
    const [entry] = await songs.getSongHistory();
    expect(entry).toMatchObject({ Title: song.title, Artist: song.artist, CoverHash: hashOf(song) });
    await songs.deleteSongHistory(entry!.ID);
    expect(await songs.getSongHistory()).toEqual([]);
    await songs.deleteSongHistory("a/b?c");
    expect(server.requests.at(-1)!.path).toBe("/api/v2/music/history/a%2Fb%3Fc");
    music.script("history", { body: { items: [] } });
    await expect(songs.getSongHistory()).rejects.toThrow();
  });

  it.each(["", ".", ".."])("requests nothing for the entry id %j", async (id) => {
    const before = sent.length;
    await expect(songs.deleteSongHistory(id)).rejects.toThrow();
    expect(sent.length).toBe(before);
  });
});
