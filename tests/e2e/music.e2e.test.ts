import { execFile } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { appDataFolder } from "../../driver/harness";
import { openPage, pageValue, textOf } from "../../driver/page";
import { signedInForFile } from "../../driver/signed_in";
import { XWindow } from "../../driver/x11";
import { CLIPBOARD_READER, NOTIFICATION_SERVER } from "../../fakes/desktop/programs";
import { recordedLines } from "../../fakes/desktop/recorded_lines";
import { addMusicRoutes, type MoravelMusic } from "../../fakes/moravel/music";
import { solidPng, startCdn } from "../../fakes/pictures/cdn";
import type { FakeServer } from "../../fakes/server/fake_server";
import { sleep, waitFor } from "../../fakes/server/processes";
import { chooseFirstPlayer, FakePlayer } from "./mpris_player";
import { listen, received } from "./program";

const run = promisify(execFile);
const CDN_HOST = "cdn.mv.localhost";
const WEBSITE = "https://www.mv.localhost";
// The MPRIS bus name's last part, which the library reports as the player's id.
const PLAYER = "sabloe2e";
const HISTORY_ROWS = '[aria-label="Song history"] li';

// A 300 x 300 cover framed by transparent corners, as some players hand out: the art is the square at
// (33, 0), red, on a blue frame.
function framedCover(path: string): void {
  const png = new PNG({ width: 300, height: 300 });
  for (let y = 0; y < 300; y++) {
    for (let x = 0; x < 300; x++) {
      const corner = (x < 2 || x > 297) && (y < 2 || y > 297);
      const art = x >= 33 && x < 267 && y < 234;
      png.data.set(corner ? [0, 0, 0, 0] : art ? [230, 20, 40, 255] : [20, 40, 230, 255], (y * 300 + x) * 4);
    }
  }
  writeFileSync(path, PNG.sync.write(png));
}

describe("music in the running program", () => {
  let music: MoravelMusic;
  let cdn: FakeServer;
  const signedIn = signedInForFile(() => ({
    windowManager: true,
    hosts: [CDN_HOST],
    setUp: async (fakes) => {
      music = addMusicRoutes(fakes.api);
      cdn = await startCdn(
        {
          covers: (hash) => music.covers.get(hash),
          avatar: (slug) => (slug === signedIn().api.user.Slug ? solidPng(64, [120, 60, 200, 255]) : undefined),
        },
        fakes.certificates,
      );
      return { moravel_cdn: cdn.origin(CDN_HOST), moravel_avatar: cdn.origin(CDN_HOST), moravel_website: WEBSITE };
    },
  }));
  afterAll(() => cdn?.close());

  const session = () => signedIn().program.session;
  let main: XWindow;
  let player: FakePlayer;
  let coverFile: string;
  const cardText = () => textOf(session(), "#NowPlaying");
  const untilCard = (text: string) =>
    pageValue(
      session(),
      `"${text}" on the card`,
      "return document.querySelector('#NowPlaying')?.textContent.includes(arguments[0])",
      text,
    );

  beforeAll(async () => {
    const { desktop } = signedIn().program;
    main = await XWindow.find(desktop, "Sablo");
    coverFile = join(desktop.folders.root, "cover.png");
    framedCover(coverFile);
    player = await FakePlayer.start(desktop, PLAYER);
    await player.command(
      "title First <b>song</b>",
      "artist Mira Vale",
      `art file://${coverFile}`,
      "length 215000000",
      "position 42000000",
      "status Playing",
    );
  });

  it("sends nothing before a player is chosen, though the player becomes known", async () => {
    const stored = join(appDataFolder(signedIn().program.desktop), "player-store.json");
    await waitFor(
      () => {
        try {
          return readFileSync(stored, "utf8").includes(PLAYER) ? true : undefined;
        } catch {
          return undefined;
        }
      },
      15_000,
      "the known player in player-store.json",
    );
    expect([music.progress.length, music.created.length]).toEqual([0, 0]);
    expect(await cardText()).toContain("Nothing Playing");
  });

  it("follows the player chosen on the music page, its id shown unchanged, there and on Home", async () => {
    await chooseFirstPlayer(session(), main);
    await pageValue(
      session(),
      "the chosen player",
      "return document.querySelector('[aria-label=Player]').textContent === arguments[0]",
      PLAYER,
    );
    await untilCard("First <b>song</b>");
    expect(await cardText()).toContain("Mira Vale");
    await player.command("position 75000000");
    await untilCard("1:15");
    expect(await cardText()).toContain("3:35");
    await openPage(session(), "/app", "#NowPlaying");
    // The address changes before the outgoing Music page, card and all, is replaced: Home's own heading
    // tells that the card read next is Home's.
    await pageValue(
      session(),
      "the Home page drawn",
      "return [...document.querySelectorAll('h2')].some((heading) => heading.textContent === 'Quick Links')",
    );
    await untilCard("First <b>song</b>");
    expect(await session().execute("return !!document.querySelector('[aria-label=Player]')")).toBe(false);
  });

  it("uploads progress with the token about once a second and enters the song once, cropped", async () => {
    const from = Date.now();
    const before = music.progress.length;
    await sleep(4_000);
    const uploads = music.progress.slice(before);
    const seconds = (Date.now() - from) / 1000;
    expect(uploads.length).toBeGreaterThanOrEqual(2);
    expect(uploads.length).toBeLessThanOrEqual(Math.floor(seconds) + 1);
    expect(new Set(uploads.map((upload) => upload.authorization))).toEqual(
      new Set([`Bearer ${signedIn().api.current}`]),
    );
    expect(uploads.at(-1)!.body).toMatchObject({ songLength: 215, paused: false });

    expect(music.created).toHaveLength(1);
    const fields = Object.fromEntries(music.created[0]!.fields);
    expect(Object.keys(fields)).toEqual(["title", "artist", "app", "cover"]);
    expect([fields.title, fields.artist, fields.app]).toEqual(["First <b>song</b>", "Mira Vale", PLAYER]);
    const cover = PNG.sync.read(Buffer.from(fields.cover!, "base64"));
    expect([cover.width, cover.height, [...cover.data.subarray(0, 4)]]).toEqual([234, 234, [230, 20, 40, 255]]);
  });

  it("sends only the hash for a song played again, and lists, shows and deletes the history", async () => {
    await openPage(session(), "/app/music", "[aria-label=Player]");
    await player.command("title Second");
    await waitFor(() => (music.created.length === 2 ? true : undefined), 10_000, "the second song's entry");
    await player.command("title First <b>song</b>");
    await waitFor(() => (music.created.length === 3 ? true : undefined), 10_000, "the replayed song's entry");
    expect(music.created[2]!.fields.map(([name]) => name)).toEqual(["title", "artist", "app", "coverHash"]);

    const rows = () =>
      session().execute<string[]>(
        "return [...document.querySelectorAll(arguments[0])].map((row) => row.textContent)",
        HISTORY_ROWS,
      );
    await waitFor(async () => ((await rows()).length === 3 ? true : undefined), 10_000, "three history rows");
    expect(await rows()).toEqual(music.entries.map((entry) => `${entry.Title}${entry.Artist}`));
    await pageValue(
      session(),
      "the history covers",
      "return [...document.querySelectorAll(arguments[0])].every((image) => image.complete && image.naturalWidth > 0)",
      `${HISTORY_ROWS} img`,
    );

    const deleted = music.entries[0]!.ID;
    await session().execute("document.querySelector(arguments[0]).click()", `${HISTORY_ROWS} button`);
    await waitFor(async () => ((await rows()).length === 2 ? true : undefined), 10_000, "two history rows");
    expect(music.entries.map((entry) => entry.ID)).not.toContain(deleted);
  });

  it("keeps the last song after the player quits", async () => {
    const launched = signedIn().program;
    await listen(launched, "media-update");
    await player.quit();
    // With no player left the library reports nothing; a report naming only another player is the sign
    // that the quit was seen.
    const other = await FakePlayer.start(launched.desktop, `${PLAYER}other`);
    try {
      await other.command("title Elsewhere", "artist Someone", "length 1000000", "status Playing");
      await waitFor(
        async () => {
          const reports = (await received<string>(launched, "media-update")).map((text) => JSON.parse(text));
          return reports.some((records: { app: string }[]) => records.every((record) => record.app !== PLAYER))
            ? true
            : undefined;
        },
        15_000,
        "a report without the player",
      );
      expect(await cardText()).toContain("First <b>song</b>");
    } finally {
      await other.quit();
    }
  });

  it("copies the history link, then says so", async () => {
    const { desktop } = signedIn().program;
    const record = join(desktop.folders.root, "notifications.jsonl");
    // On the bus once it says so; the page's copy notifies at once.
    const server = desktop.spawn("notifications", NOTIFICATION_SERVER, [record], {}, { commandPipes: true });
    expect(await server.readLine(1, 10_000)).toBe("ready");
    await session().execute("document.querySelector('[aria-label=\"Share music history\"]').click()");
    const lines = await waitFor(
      () => {
        const written = recordedLines(record);
        return written.length ? written : undefined;
      },
      10_000,
      "the notification",
    );
    expect(JSON.parse(lines[0]!)).toMatchObject({
      summary: "Link Copied",
      body: "Music history link copied to clipboard",
    });
    const { stdout } = await run(CLIPBOARD_READER, [], { env: desktop.env, timeout: 10_000 });
    expect(stdout).toBe(`${WEBSITE}/music/${signedIn().api.user.ID}`);
  });
});
