import { execFile, spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { PersistedEnvelope } from "~/stores/StoreFileStorage";
import { MPRIS_PLAYER } from "../../fakes/desktop/programs";
import { sleep, waitFor } from "../../fakes/server/processes";
import type { WorldPart } from "../part";
import { CDN_HOST } from "../part";
import { startTestWorld, type TestWorld } from "../test/test_world";
import { MUSIC_HOSTS, startWorldMusic, WORLD_PLAYER } from "./music";
import { WORLD_TRACKS } from "./tracks";

const run = promisify(execFile);

let world: TestWorld;
let music: WorldPart;

beforeAll(async () => {
  world = await startTestWorld(MUSIC_HOSTS);
  music = await startWorldMusic(world.context);
});
afterAll(async () => {
  await music?.stop();
  await world?.stop();
});

// A Player method or property of the player owning org.mpris.MediaPlayer2.<name>, as gdbus prints it.
async function player(name: string, method: string, ...args: string[]): Promise<string> {
  const { stdout } = await run(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      `org.mpris.MediaPlayer2.${name}`,
      "--object-path",
      "/org/mpris/MediaPlayer2",
    ].concat(["--method", method, ...args]),
    { env: world.env, timeout: 5000 },
  );
  return stdout;
}
const property = (name: string, key: string) =>
  player(name, "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player", key);
const title = async (name: string) => /'xesam:title': <'([^']*)'>/.exec(await property(name, "Metadata"))?.[1];
const position = async (name: string) => Number(/int64 (\d+)/.exec(await property(name, "Position"))?.[1]);
const call = (name: string, method: string) => player(name, `org.mpris.MediaPlayer2.Player.${method}`);

describe("the world's media player", () => {
  it("plays the first song with its drawn cover and obeys Pause, PlayPause, Play and Next", async () => {
    expect(await title(WORLD_PLAYER)).toBe(WORLD_TRACKS[0]!.title);
    expect(await property(WORLD_PLAYER, "PlaybackStatus")).toContain("'Playing'");
    const art = /'mpris:artUrl': <'([^']*)'>/.exec(await property(WORLD_PLAYER, "Metadata"))![1]!;
    const cover = PNG.sync.read(readFileSync(fileURLToPath(art)));
    expect([cover.width, cover.height]).toEqual([300, 300]);

    await call(WORLD_PLAYER, "Pause");
    expect(await property(WORLD_PLAYER, "PlaybackStatus")).toContain("'Paused'");
    const held = await position(WORLD_PLAYER);
    await sleep(300);
    expect(await position(WORLD_PLAYER)).toBe(held);
    await call(WORLD_PLAYER, "PlayPause");
    await waitFor(async () => ((await position(WORLD_PLAYER)) > held ? true : undefined), 3000, "the clock running");
    await call(WORLD_PLAYER, "Play");
    expect(await property(WORLD_PLAYER, "PlaybackStatus")).toContain("'Playing'");

    await call(WORLD_PLAYER, "Next");
    expect(await title(WORLD_PLAYER)).toBe(WORLD_TRACKS[1]!.title);
    expect(await position(WORLD_PLAYER)).toBeLessThan(2_000_000);
    await expect(call(WORLD_PLAYER, "Previous")).rejects.toThrow(/UnknownMethod/);
  });

  // The program learns of a change from the bus only: a player read again on each call would pass the above.
  it("announces the next song on the bus when told Next", async () => {
    const monitor = spawn("gdbus", ["monitor", "--session", "--dest", `org.mpris.MediaPlayer2.${WORLD_PLAYER}`], {
      env: world.env,
      stdio: ["ignore", "pipe", "ignore"],
    });
    try {
      let seen = "";
      monitor.stdout.on("data", (chunk: Buffer) => (seen += chunk.toString()));
      await waitFor(() => (seen.includes("owned by") ? true : undefined), 5000, "the bus monitor");
      const before = await title(WORLD_PLAYER);
      const expected =
        WORLD_TRACKS[(WORLD_TRACKS.findIndex((track) => track.title === before) + 1) % WORLD_TRACKS.length]!;
      await call(WORLD_PLAYER, "Next");
      const announced = await waitFor(
        () => seen.split("\n").find((line) => line.includes("PropertiesChanged") && line.includes("'xesam:title'")),
        5000,
        "a change of Metadata on the bus",
      );
      expect(announced).toContain(`'xesam:title': <'${expected.title}'>`);
    } finally {
      monitor.kill();
    }
  });

  it("moves on by itself at a song's end, from the last to the first", async () => {
    const playlist = join(world.context.folder, "short.tsv");
    writeFileSync(playlist, "One\tA\t1\t\nTwo\tB\t1\t\n");
    const short = world.context.spawn("short-player", MPRIS_PLAYER, ["--playlist", playlist, "Short"], {
      commandPipes: true,
    });
    expect(await short.readLine(1, 10_000)).toBe("ready");
    expect(await title("Short")).toBe("One");
    await waitFor(async () => ((await title("Short")) === "Two" ? true : undefined), 3000, "the second song");
    await waitFor(async () => ((await title("Short")) === "One" ? true : undefined), 3000, "the first again");
    await short.stop();
  });

  it("refuses a playlist of another shape, naming the line", async () => {
    const playlist = join(world.context.folder, "bad.tsv");
    writeFileSync(playlist, "One\tA\t1\t\nTwo\tB\tlong\t\n");
    const refused = await run(MPRIS_PLAYER, ["--playlist", playlist, "Bad"], { env: world.env }).catch(
      (error: { code: number; stderr: string }) => error,
    );
    expect(refused).toMatchObject({ code: 2, stderr: expect.stringContaining("line 2:") });
  });
});

describe("the music part", () => {
  it("has the first run select its player in the store file the music page reads", () => {
    const file = music.firstRun!["player-store.json"] as Record<string, unknown>;
    expect(PersistedEnvelope.decode(file["player-store"])).toEqual({
      state: { knownPlayers: [WORLD_PLAYER], selectedPlayer: WORLD_PLAYER },
      version: 0,
    });
  });

  it("serves an entered song's cover on the CDN, where the history's rows load it", async () => {
    const { api, cdn } = world.context;
    const cover = PNG.sync.write(new PNG({ width: 4, height: 4 }));
    const form = new FormData();
    const fields = { title: "Harbour Lights", artist: "Mira Vale", app: WORLD_PLAYER, cover: cover.toString("base64") };
    for (const [name, value] of Object.entries(fields)) form.append(name, value);
    const multipart = new Request("http://multipart/", { method: "POST", body: form });
    const authorization = `Bearer ${api.issueToken()}`;
    const created = await world.send(`${api.origin()}/api/v2/music/history/create`, {
      method: "POST",
      headers: { authorization, "content-type": multipart.headers.get("content-type")! },
      body: Buffer.from(await multipart.arrayBuffer()),
    });
    expect(created.status).toBe(200);
    const history = await world.send(`${api.origin()}/api/v2/music/history/me`, { headers: { authorization } });
    const [entry] = (JSON.parse(history.body.toString()) as { data: { CoverHash: string }[] }).data;
    const served = await world.send(`${cdn.origin(CDN_HOST)}/song/covers/${entry!.CoverHash}.png`);
    expect([served.status, served.type, served.body.equals(cover)]).toEqual([200, "image/png", true]);
    expect((await world.send(`${cdn.origin(CDN_HOST)}/song/covers/unknown.png`)).status).toBe(404);
  });
});
