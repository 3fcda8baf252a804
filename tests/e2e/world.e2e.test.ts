// The local world of `make run`, walked as a person would: one press of Sign in, the pages at work, and an
// interrupt that leaves nothing of it behind; a second run starts signed in, as the first left it.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { clickOn, openPage, pageValue } from "../../driver/page";
import type { Session } from "../../driver/webdriver";
import { driveInWorld } from "../../driver/world_program";
import { XWindow } from "../../driver/x11";
import { Desktop } from "../../fakes/desktop/desktop";
import { environOf, waitFor, withTimeout } from "../../fakes/server/processes";
import { WORLD_TRACKS } from "../../world/music/tracks";
import { World } from "../../world/world";
import { DownloadDialog } from "./download_dialog";

const RUN = resolve(import.meta.dirname, "../../world/run.ts");
const execFileAsync = promisify(execFile);

describe("the local world", () => {
  let screen: Desktop;
  let folder: string;
  const said: string[] = [];

  beforeAll(async () => {
    screen = await Desktop.start({ windowManager: true });
    folder = mkdtempSync(join(tmpdir(), "sablo-world-"));
  });
  afterAll(async () => {
    await screen?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  // One run of the world with the program under the driver, for the cases of the describe that calls it.
  function worldForCases(): () => { world: World; session: Session; main: XWindow } {
    let run: { world: World; session: Session; main: XWindow } | undefined;
    let world: World | undefined;
    beforeAll(async () => {
      world = await World.start(folder, (line) => said.push(line), screen.env);
      const session = await driveInWorld(world);
      run = { world, session, main: await XWindow.find(screen, "Sablo") };
    });
    afterAll(async () => {
      await run?.session.delete().catch(() => {});
      await world?.stop();
    });
    return () => run!;
  }

  const homeShows = (session: Session) =>
    pageValue(
      session,
      "the signed-in Home page with the world's user",
      "return location.pathname === '/app' && document.body.innerText.includes('NightOwl')",
    );
  const until = <T>(session: Session, what: string, script: string, ms = 30_000, ...args: unknown[]) =>
    waitFor(async () => (await session.execute<T>(script, ...args)) || undefined, ms, what);
  // The columns' names and their rows' highest sequence numbers, in order.
  const columns = (session: Session) =>
    session.execute<{ name: string; last: number }[]>(
      `return [...document.querySelectorAll('article')].map((column) => ({
         name: column.querySelector('header .truncate')?.textContent ?? '',
         last: Math.max(-1, ...[...column.querySelectorAll('[data-seq]')].map((row) => Number(row.dataset.seq))),
       }));`,
    );

  // The relay page through the sidebar's link; it shows the tab last selected.
  const openRelay = async (session: Session) => {
    await session.execute("document.querySelector(\"a[href='/app/relay']\").click()");
    await until(session, "the relay tab's rows", "return !!document.querySelector('article [data-seq]')");
  };

  describe("a first run", () => {
    const run = worldForCases();

    it("signs in with one press of Sign in, through the desktop's browser and the second launch", async () => {
      const { session, main } = run();
      await until(
        session,
        "the sign-in button",
        "return [...document.querySelectorAll('main button')].some((b) => b.textContent.includes('Sign in with Moravel'))",
      );
      await main.activate();
      await clickOn(session, main, "main button");
      await waitFor(() => homeShows(session), 30_000, "Home after the sign-in");
      expect(said).toContain("signed in as NightOwl");
    });

    it("shows chat arriving in the three columns of the seeded tab, with badges and emotes drawn", async () => {
      const { session } = run();
      await openRelay(session);
      await until(session, "three columns", "return document.querySelectorAll('article').length === 3");
      const before = await columns(session);
      expect(before.map((column) => column.name)).toEqual(["LunaLoops", "KestrelKai", "NovaNoodle"]);
      await until(
        session,
        "new rows in every column",
        `const before = arguments[0];
         return [...document.querySelectorAll('article')].every((column, i) =>
           Math.max(-1, ...[...column.querySelectorAll('[data-seq]')].map((row) => Number(row.dataset.seq))) > before[i].last);`,
        60_000,
        before,
      );
      for (const part of ["platform-badge", "emote"]) {
        await until(
          session,
          `a drawn ${part}`,
          "return [...document.querySelectorAll(`article img[data-part=${arguments[0]}]`)].some((i) => i.complete && i.naturalWidth > 0)",
          30_000,
          part,
        );
      }
    });

    it("shows a line typed into a column in that column", async () => {
      const { session, main } = run();
      await clickOn(session, main, "article input[placeholder='Send a message']");
      await main.type("hello from the world");
      await main.key("Return");
      await until(
        session,
        "the line in its column",
        "return document.querySelector('article').innerText.includes('hello from the world')",
      );
      // A change of the user's own, which the next run keeps: the third column closed.
      await session.execute("document.querySelectorAll('article [aria-label=\"Close column\"]')[2].click()");
      await until(session, "two columns", "return document.querySelectorAll('article').length === 2");
    });

    it("shows the playing song on the Music page, and Next moves it on", async () => {
      const { session, world } = run();
      await openPage(session, "/app/music", "[aria-label=Player]");
      const playing = () =>
        session.execute<string | undefined>(
          "return document.querySelector('main span.text-lg.font-bold')?.textContent",
        );
      const titles = WORLD_TRACKS.map((track) => track.title);
      const first = await waitFor(
        async () => {
          const now = await playing();
          return titles.find((title) => title === now);
        },
        30_000,
        "a song of the world's player",
      );
      await execFileAsync(
        "gdbus",
        [
          ...["call", "--session", "--dest", "org.mpris.MediaPlayer2.SabloWorld"],
          ...["--object-path", "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Player.Next"],
        ],
        { env: world.desktop.env, timeout: 5000 },
      );
      await waitFor(async () => ((await playing()) !== first ? true : undefined), 30_000, "the next song");
    });

    it("downloads a past broadcast through the dialog into an MP4 that ffprobe reads", async () => {
      const { session } = run();
      await openPage(session, "/app/videos", "button[aria-label=Download]");
      const dialog = new DownloadDialog(session, screen);
      await dialog.open(0);
      await dialog.until("return document.body.innerText.includes('Additional Tool Required')", "the consent");
      await dialog.click("Download FFmpeg", "[role=dialog]");
      expect((await dialog.qualities()).length).toBeGreaterThan(1);
      await dialog.choose("640x360");
      await dialog.start();
      await waitFor(
        () => (said.some((line) => line.startsWith("notification: Download Complete")) ? true : undefined),
        90_000,
        "the download's notification",
      ).catch(async (error: Error) => {
        const page = await session.execute<string>("return document.body.innerText");
        throw new Error(`${error.message}; the page reads: ${page}; the world said: ${said.join(" | ")}`);
      });
      const [file] = readdirSync(join(folder, "home"), { recursive: true, encoding: "utf8" })
        .filter((name) => name.endsWith(".mp4"))
        .map((name) => join(folder, "home", name));
      const { stdout } = await execFileAsync("ffprobe", [
        "-v",
        "error",
        "-show_entries",
        "stream=codec_type",
        "-of",
        "json",
        file!,
      ]);
      const probed = JSON.parse(stdout) as { streams: { codec_type: string }[] };
      expect(probed.streams.map((stream) => stream.codec_type).sort()).toEqual(["audio", "video"]);
    }, 180_000);
  });

  describe("a second run", () => {
    const run = worldForCases();

    it("starts signed in, with the relay tab as the first run left it", async () => {
      const { session } = run();
      await waitFor(() => homeShows(session), 30_000, "Home at start");
      await openRelay(session);
      expect((await columns(session)).map((column) => column.name)).toEqual(["LunaLoops", "KestrelKai"]);
    });
  });

  it("ended by an interrupt, leaves no process and no listening port of it", async () => {
    const runner: ChildProcess = spawn(process.execPath, ["--import", "tsx", RUN], {
      env: { ...screen.env, SABLO_WORLD: folder },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    runner.stdout!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    runner.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    const ended = new Promise<number | null>((done) => runner.once("exit", (code) => done(code)));
    await waitFor(() => (output.includes("starting the program") ? true : undefined), 60_000, "the world's start");
    await XWindow.find(screen, "Sablo").catch((error: unknown) => {
      throw new Error(`${String(error)}; the world said:\n${output}`);
    });
    const config = JSON.parse(readFileSync(join(folder, "tmp/services/sablo-test-config.json"), "utf8")) as {
      services: Record<string, string>;
    };
    const ports = Object.values(config.services)
      .filter((value) => URL.canParse(value))
      .map((value) => Number(new URL(value).port));
    runner.kill("SIGINT");
    expect(await withTimeout(ended, 30_000, "the world's end")).toBe(130);

    const home = `HOME=${join(folder, "home")}`;
    const left = readdirSync("/proc")
      .filter((entry) => /^\d+$/.test(entry))
      .filter((pid) => environOf(Number(pid)).includes(home));
    expect(left).toEqual([]);
    const refused = await Promise.all(
      [...new Set(ports)].map(
        (port) =>
          new Promise<boolean>((done) => {
            const socket = connect(port, "127.0.0.1");
            socket.once("connect", () => {
              socket.destroy();
              done(false);
            });
            socket.once("error", () => done(true));
          }),
      ),
    );
    expect(refused.every(Boolean)).toBe(true);
  });
});
