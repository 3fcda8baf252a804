import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { statSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readClips, readVods } from "~/features/videos/api/videos";
import { KICK_HOST } from "../../fakes/kick/kick";
import { ARCHIVE_PATH } from "../../fakes/videos/converter_archive";
import type { WorldPart } from "../part";
import { startTestWorld, type TestWorld } from "../test/test_world";
import { BROADCASTS, CLIPS } from "./catalogue";
import { VIDEO_HOSTS, startWorldVideos } from "./videos";

const run = promisify(execFile);
const KICK = `https://${KICK_HOST}`;

let world: TestWorld;
let videos: WorldPart;
const slug = () => world.context.api.user.Accounts[0]!.Slug;
const kickList = async (list: "videos" | "clips") => {
  const origin = world.context.kick.server.origin(new URL(KICK).hostname);
  return JSON.parse((await world.send(`${origin}/api/v2/channels/${slug()}/${list}`)).body.toString()) as unknown;
};
const lines = (text: string) => text.split("\n").filter((line) => line && !line.startsWith("#"));

// Made once for the file: the first run's cost.
beforeAll(async () => {
  world = await startTestWorld(VIDEO_HOSTS);
  videos = await startWorldVideos(world.context);
}, 300_000);
afterAll(async () => {
  await videos?.stop();
  await world?.stop();
});

describe("the world's videos", () => {
  it("lists the user's broadcasts and clips on Kick as the Videos pages read them, with JPEG thumbnails", async () => {
    const vods = readVods(await kickList("videos"))!;
    const clips = readClips(await kickList("clips"))!;
    expect(vods.map((vod) => [vod.title, vod.createdAt, vod.duration])).toEqual(
      BROADCASTS.map((video) => [video.title, video.createdAt, video.seconds * 1000]),
    );
    expect(clips.map((clip) => [clip.title, clip.creator, clip.duration])).toEqual(
      CLIPS.map((video) => [video.title, video.creator, video.seconds * 1000]),
    );
    for (const { thumbnail } of [...vods, ...clips]) {
      const picture = await world.send(thumbnail!);
      expect([picture.status, picture.type, picture.body.subarray(0, 3).toString("hex")]).toEqual([
        200,
        "image/jpeg",
        "ffd8ff",
      ]);
    }
  });

  it("serves each broadcast in three qualities and each clip in one, over real TLS", async () => {
    const vods = readVods(await kickList("videos"))!;
    for (const vod of vods) {
      const master = (await world.send(vod.source)).body.toString();
      expect([...master.matchAll(/RESOLUTION=(\d+x\d+)/g)].map((found) => found[1])).toEqual([
        "640x360",
        "426x240",
        "256x144",
      ]);
      const variant = new URL(lines(master).at(-1)!, vod.source).href;
      const media = await world.send(variant);
      expect(media.type).toBe("application/vnd.apple.mpegurl");
      const segment = await world.send(new URL(lines(media.body.toString())[0]!, variant).href);
      expect([segment.type, segment.body[0]]).toEqual(["video/mp2t", 0x47]);
    }
    const [clip] = readClips(await kickList("clips"))!;
    expect(lines((await world.send(clip!.url)).body.toString())[0]).toBe("segment0.ts");
  });

  it("makes real video of the listed length with sound, in the world's folder", async () => {
    for (const [video, playlist] of [
      [BROADCASTS[0]!, "360p/index.m3u8"],
      [CLIPS[0]!, "360p/index.m3u8"],
    ] as const) {
      const { stdout } = await run(
        "ffprobe",
        ["-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of", "json", playlist],
        { cwd: join(world.context.folder, "videos", video.id) },
      );
      const probed = JSON.parse(stdout) as { streams: { codec_type: string }[]; format: { duration: string } };
      expect(probed.streams.map((stream) => stream.codec_type).sort()).toEqual(["audio", "video"]);
      expect(Number(probed.format.duration)).toBeCloseTo(video.seconds, 0);
    }
  });

  it("answers only the playlists and segments, never other files or paths", async () => {
    const hls = new URL(readVods(await kickList("videos"))![0]!.source).origin;
    for (const path of ["/vod-1/recipe.json", "/vod-1/title.txt", "/vod-1/thumbnail.jpg", "/vod-1/../../x.ts"])
      expect((await world.send(hls + path)).status).toBe(404);
  });

  it("serves the converter archive whose digest it configures", async () => {
    const archive = await world.send(videos.services.ffmpeg_download_base + ARCHIVE_PATH);
    expect(createHash("sha256").update(archive.body).digest("hex")).toBe(videos.services.ffmpeg_archive_sha256);
  });

  it("reuses what the first run made, and lists nothing for a user without a Kick account", async () => {
    const recipe = join(world.context.folder, "videos", BROADCASTS[0]!.id, "recipe.json");
    const madeAt = statSync(recipe).mtimeMs;
    world.said.length = 0;
    world.context.api.user = { ...world.context.api.user, Accounts: [] };
    const again = await startWorldVideos(world.context);
    await again.stop();
    expect(statSync(recipe).mtimeMs).toBe(madeAt);
    expect(world.said).toEqual(["videos: the world's user has no Kick account, so the Videos pages list nothing"]);
  });
});
