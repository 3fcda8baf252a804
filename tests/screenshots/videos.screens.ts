// The videos pages in both themes: the broadcasts and clips lists (one preview fails to load), the download
// dialog asking to fetch the converter and offering the qualities, and a download running in the sidebar.
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, it } from "vitest";
import { appDataFolder } from "../../driver/harness";
import { openPage, pageValue } from "../../driver/page";
import { signedInForFile, waitForPath } from "../../driver/signed_in";
import { SaveDialog } from "../../driver/x11";
import { KICK_HOST } from "../../fakes/kick/kick";
import { KickVideos } from "../../fakes/kick/videos";
import { defaultUser } from "../../fakes/moravel/api";
import { FakeServer } from "../../fakes/server/fake_server";
import { HlsHost } from "../../fakes/videos/hls_host";
import { shootBothThemes } from "./shoot";

const HLS_HOST = "hls.mv.localhost";
const SLUG = "nightowl";

describe("videos pages", () => {
  let kick: KickVideos;
  let hls: HlsHost;
  const signedIn = signedInForFile(() => ({
    windowManager: true,
    hosts: [KICK_HOST, HLS_HOST],
    setUp: async (fakes) => {
      fakes.api.user = { ...defaultUser(), Accounts: [{ Provider: "kick", Username: "NightOwl", Slug: SLUG }] };
      kick = new KickVideos(await FakeServer.start(fakes.certificates));
      hls = await HlsHost.start(fakes.dir, fakes.certificates, { host: HLS_HOST });
      return { kick_api: kick.server.origin(KICK_HOST) };
    },
  }));
  afterAll(async () => {
    await Promise.all([kick?.server.close(), hls?.close()]);
  });
  const program = () => signedIn().program;
  const page = <T = unknown>(script: string, ...args: unknown[]) => program().session.execute<T>(script, ...args);
  const until = (what: string, script: string) => pageValue(program().session, what, script);
  const openDialog = async () => {
    await until("the list", "return document.querySelectorAll('button[aria-label=Download]').length > 0");
    await page("document.querySelector('button[aria-label=Download]').click()");
    await until("the dialog", "return !!document.querySelector('[role=dialog]')");
  };
  const closeDialog = async () => {
    await page("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
    await until("the dialog closed", "return !document.querySelector('[role=dialog]')");
  };

  beforeAll(async () => {
    const thumbnails = kick.server.origin(KICK_HOST) + "/thumbnails";
    kick.videos.set(SLUG, [
      {
        id: 1,
        session_title: "Late night speedruns with chat",
        created_at: "2026-12-01 20:00:00",
        source: hls.masterUrl,
        duration: 3 * 3_600_000 + 25 * 60_000,
        thumbnail: { src: `${thumbnails}/a.png` },
      },
      {
        id: 2,
        session_title: "A very long title of a broadcast that goes on and on, past the width of the list",
        created_at: "2026-12-02 21:00:00",
        source: hls.masterUrl,
        duration: 45 * 60_000,
        thumbnail: { src: `${thumbnails}-gone/b.png` },
      },
    ]);
    kick.clips.set(SLUG, {
      clips: [
        {
          id: "c1",
          title: "The clutch",
          creator: { username: "friend" },
          clip_url: hls.clipUrl,
          duration: 30_000,
          thumbnail_url: `${thumbnails}/c.png`,
        },
      ],
    });
    await pageValue(program().session, "the sidebar", "return !!document.querySelector(\"a[href='/app/videos']\")");
  });

  it("lists the broadcasts and the clips", async () => {
    await openPage(program().session, "/app/videos", "button[aria-label=Download]");
    await until("the previews", "return [...document.images].every((image) => image.complete)");
    await shootBothThemes(program(), "videos-broadcasts");
    await openPage(program().session, "/app/videos/clips", "button[aria-label=Download]");
    await shootBothThemes(program(), "videos-clips");
  });

  it("asks to fetch the converter, then offers the qualities", async () => {
    await openPage(program().session, "/app/videos", "button[aria-label=Download]");
    await openDialog();
    await until("the consent", "return document.querySelector('[role=dialog]').innerText.includes('FFmpeg')");
    await shootBothThemes(program(), "download-consent");
    await closeDialog();

    // A converter in place, as download_ffmpeg leaves it (only its presence is checked before a download).
    const converter = join(appDataFolder(program().desktop), "resources/exec/ffmpeg");
    mkdirSync(join(converter, ".."), { recursive: true });
    writeFileSync(converter, "#!/bin/sh\nsleep 600\n");
    chmodSync(converter, 0o755);
    await openDialog();
    await until("the quality select", "return !!document.querySelector('[role=dialog] [role=combobox]')");
    await page(
      "document.querySelector('[role=dialog] [role=combobox]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))",
    );
    await until("the qualities", "return document.querySelectorAll('[role=option]').length > 0");
    await shootBothThemes(program(), "download-qualities");
  });

  it("shows a running download in the sidebar", async () => {
    hls.holdSegments();
    await page(
      `const option = document.querySelector('[role=option]');
       option.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
    );
    await until(
      "Download enabled",
      "return [...document.querySelectorAll('[role=dialog] button')].some((b) => b.textContent === 'Download' && !b.disabled)",
    );
    await page(
      "[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Download').click()",
    );
    await (await SaveDialog.find(program().desktop, "Save File")).accept();
    await until("the dialog closed", "return !document.querySelector('[role=dialog]')");
    await until("the job", "return document.querySelector('[data-variant=inset]').innerText.includes('Late night')");
    await waitForPath(program(), "/app/videos");
    await shootBothThemes(program(), "download-running");
  });
});
