// Home, Music and Settings with a song playing, in both themes: the sidebar expanded, collapsed, and
// collapsed by a 520 px window.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, it } from "vitest";
import { openPage, pageValue, useTheme } from "../../driver/page";
import { signedInForFile } from "../../driver/signed_in";
import { XWindow } from "../../driver/x11";
import { addMusicRoutes } from "../../fakes/moravel/music";
import { solidPng, startCdn } from "../../fakes/pictures/cdn";
import type { FakeServer } from "../../fakes/server/fake_server";
import { chooseFirstPlayer, FakePlayer } from "../e2e/mpris_player";
import { shoot, THEMES } from "./shoot";

const CDN_HOST = "cdn.mv.localhost";

describe("home, music and settings", () => {
  let cdn: FakeServer;
  const signedIn = signedInForFile(() => ({
    windowManager: true,
    hosts: [CDN_HOST],
    setUp: async (fakes) => {
      const music = addMusicRoutes(fakes.api);
      cdn = await startCdn(
        {
          covers: (hash) => music.covers.get(hash),
          avatar: () => solidPng(64, [120, 60, 200, 255]),
        },
        fakes.certificates,
      );
      return { moravel_cdn: cdn.origin(CDN_HOST), moravel_avatar: cdn.origin(CDN_HOST) };
    },
  }));
  afterAll(() => cdn?.close());
  const program = () => signedIn().program;
  const session = () => program().session;
  let main: XWindow;

  const sidebar = (state: string) =>
    pageValue(
      session(),
      `the sidebar ${state}`,
      "return document.querySelector('[data-variant=inset]')?.dataset.state === arguments[0]",
      state,
    );

  beforeAll(async () => {
    const { desktop } = program();
    main = await XWindow.find(desktop, "Sablo");
    const cover = join(desktop.folders.root, "cover.png");
    writeFileSync(cover, solidPng(300, [230, 20, 60, 255]));
    const player = await FakePlayer.start(desktop, "screens");
    await player.command(
      "title Night Drive",
      "artist Mira Vale",
      `art file://${cover}`,
      "length 215000000",
      "position 42000000",
      "status Playing",
    );
    await pageValue(session(), "the sidebar", "return !!document.querySelector(\"a[href='/app/music']\")");
    await chooseFirstPlayer(session(), main);
    await pageValue(
      session(),
      "the song",
      "return document.querySelector('#NowPlaying')?.textContent.includes('Night Drive')",
    );
  });

  it.each(THEMES)("shows the pages in the %s theme", async (theme) => {
    await useTheme(session(), main, theme);
    const rect = await session().windowRect();
    for (const [page, path, ready] of [
      ["home", "/app", "#NowPlaying"],
      ["music", "/app/music", "[aria-label=Player]"],
    ] as const) {
      await openPage(session(), path, ready);
      await sidebar("expanded");
      await shoot(program(), `${page}-${theme}-expanded`);
      await main.key("ctrl+s");
      await sidebar("collapsed");
      await shoot(program(), `${page}-${theme}-collapsed`);
      await main.key("ctrl+s");
      await sidebar("expanded");
      try {
        await session().setWindowRect({ width: 520, height: rect.height });
        await sidebar("collapsed");
        await shoot(program(), `${page}-${theme}-520px`);
      } finally {
        await session().setWindowRect({ width: rect.width, height: rect.height });
        await sidebar("expanded");
      }
    }
    await openPage(session(), "/app/settings", ".mv-input");
    await shoot(program(), `settings-${theme}`);
  });
});
