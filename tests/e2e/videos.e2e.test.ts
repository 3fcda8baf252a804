import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { afterAll, describe, expect, it } from "vitest";
import { appDataFolder, SABLO, sabloProcesses } from "../../driver/harness";
import { signedInForFile, waitForPath } from "../../driver/signed_in";
import { FILE_MANAGER, NOTIFICATION_SERVER, TRAY_HOST } from "../../fakes/desktop/programs";
import { recordedLines } from "../../fakes/desktop/recorded_lines";
import { KICK_HOST } from "../../fakes/kick/kick";
import { KickVideos } from "../../fakes/kick/videos";
import { defaultUser } from "../../fakes/moravel/api";
import { FakeServer } from "../../fakes/server/fake_server";
import { processesOfRun, waitFor } from "../../fakes/server/processes";
import { ConverterArchive, zipArchive } from "../../fakes/videos/converter_archive";
import { HlsHost } from "../../fakes/videos/hls_host";
import { DownloadDialog } from "./download_dialog";

const run = promisify(execFile);
const HLS_HOST = "hls.mv.localhost";
const ARCHIVE_HOST = "ffmpeg.mv.localhost";
const SLUG = "night/owl?#%";
// A title that is no safe file name as it stands: a leading dot and a "/".
const VOD_TITLE = ".Night/Day stream";
// The second broadcast's file, as the save dialog names it: "/" cannot be in a file name.
const SECOND_FILE = "<b>Second<_b>.mp4";

// The program behind a shell that writes its exit code into `dir`, since the driver that starts it keeps
// the code to itself. The code is written beside and renamed, so the file appears only with it inside.
function exitRecordingWrapper(dir: string): string {
  const wrapper = join(dir, "sablo-wrapper.sh");
  const exitCode = join(dir, "exit-code");
  writeFileSync(
    wrapper,
    `#!/bin/sh\n'${SABLO}' "$@"\necho $? > '${exitCode}.part'\nmv '${exitCode}.part' '${exitCode}'\n`,
    {
      mode: 0o755,
    },
  );
  return wrapper;
}

// The user's videos, the stream they point at and the converter archive; the program runs signed in,
// with a notification server, a file manager and a tray host on its desktop, under a wrapper that
// records its exit code.
describe("videos pages and downloads", () => {
  let kick: KickVideos;
  let hls: HlsHost;
  let archive: ConverterArchive;
  let dir: string;
  // The user's one clip, as Kick lists it, on the stream host's clip playlist.
  const clipOne = () => ({
    id: "c1",
    title: "Clip one",
    creator: { username: "friend" },
    clip_url: hls.clipUrl,
    duration: hls.seconds * 1000,
  });
  const session = signedInForFile(async () => ({
    windowManager: true,
    hosts: [KICK_HOST, HLS_HOST, ARCHIVE_HOST],
    binary: exitRecordingWrapper((dir = mkdtempSync(join(tmpdir(), "sablo-videos-")))),
    setUp: async (fakes) => {
      fakes.api.user = { ...defaultUser(), Accounts: [] };
      kick = new KickVideos(await FakeServer.start(fakes.certificates));
      hls = await HlsHost.start(fakes.dir, fakes.certificates, { host: HLS_HOST });
      archive = await ConverterArchive.start(fakes.certificates, ARCHIVE_HOST);
      return { kick_api: kick.server.origin(KICK_HOST), ...archive.services() };
    },
    // The desktop's services are on the bus before the program starts, as on a user's desktop.
    beforeStart: async (desktop) => {
      const recording = (name: string, binary: string, record: string) =>
        desktop.spawn(name, binary, [join(desktop.folders.root, record)], {}, { commandPipes: true });
      const services = [
        recording("notifications", NOTIFICATION_SERVER, "notifications.jsonl"),
        recording("file-manager", FILE_MANAGER, "shown.jsonl"),
      ];
      desktop.spawn("tray-host", TRAY_HOST, []);
      for (const service of services) {
        const said = await service.readLine(1, 10_000);
        if (said !== "ready") throw new Error(`${service.name}: ${said} instead of ready`);
      }
    },
  }));
  afterAll(async () => {
    await Promise.all([kick?.server.close(), hls?.close(), archive?.close()]);
    rmSync(dir, { recursive: true, force: true });
  });
  const program = () => session().program;
  const desktop = () => program().desktop;
  const notifications = () =>
    recordedLines(join(desktop().folders.root, "notifications.jsonl")).map((line) => JSON.parse(line));
  const shownFiles = () =>
    recordedLines(join(desktop().folders.root, "shown.jsonl"))
      .flatMap((line) => JSON.parse(line) as string[])
      .map((uri) => fileURLToPath(uri));
  const workingFolders = () => readdirSync(desktop().folders.tmp).filter((name) => name.startsWith("sablo-download-"));
  const converters = () =>
    processesOfRun(desktop().runId).filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, "latin1").includes("resources/exec/ffmpeg");
      } catch {
        return false;
      }
    });

  // Page helpers: scripts run in the page; `until` waits for a truthy answer.
  const page = <T = unknown>(script: string, ...args: unknown[]) => program().session.execute<T>(script, ...args);
  const until = <T>(script: string, what: string, ms = 20_000, ...args: unknown[]) =>
    waitFor(async () => (await page<T>(script, ...args)) || undefined, ms, what);
  // To one of the videos pages as a link goes there. The address changes at once and the router draws the
  // page later, so the switch's link to it marked current is the sign that the page shows it.
  const navigate = async (path: string) => {
    await page("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));", path);
    await until("return !!document.querySelector(`a[aria-current=page][href='${arguments[0]}']`)", path, 20_000, path);
  };
  // Clicks the button whose text (or accessible label) is `name`, inside `scope`; false when there is none.
  const dialog = () => new DownloadDialog(program().session, desktop());
  const click = (name: string, scope = "body") => dialog().click(name, scope);
  const dialogText = () => dialog().text();
  const openDownload = (place: number) => dialog().open(place);
  const qualities = () => dialog().qualities();
  const chooseQuality = (label: string) => dialog().choose(label);
  const startDownload = () => dialog().start();

  // The second broadcast in its 640x360 quality, into the save dialog's suggestion.
  const downloadSecondAt360p = async () => {
    await openDownload(1);
    await qualities();
    await chooseQuality("640x360");
    await startDownload();
  };

  // Once the page shows `path`, a request of the page's own to the Kick fake: a list request that the page
  // made on entering would have reached the fake before it.
  const settledAt = async (path: string) => {
    await navigate(path);
    const asked = kick.server.requests.length;
    await page("fetch(arguments[0]).catch(() => {})", `${kick.server.origin(KICK_HOST)}/settled`);
    await waitFor(
      () => (kick.server.requests.slice(asked).some((r) => r.path === "/settled") ? true : undefined),
      10_000,
      "the page's own request",
    );
  };

  it("with no Kick account asks Kick nothing and shows no empty text", async () => {
    await settledAt("/app/videos");
    expect(kick.listRequests()).toEqual([]);
    expect(await page("return document.body.innerText")).not.toContain("You have no vods");
    await settledAt("/app/videos/clips");
    expect(kick.listRequests()).toEqual([]);
    expect(await page("return document.body.innerText")).not.toContain("You have no clips");

    // Signed in again with a Kick account: a fresh page reads the user anew.
    session().api.user = { ...defaultUser(), Accounts: [{ Provider: "kick", Username: "Owl", Slug: SLUG }] };
    await page("location.href = '/splash/loader'");
    await waitForPath(program(), "/app", 30_000);
  });

  it("lists the broadcasts and clips in order, asked without a token, and an empty list's text", async () => {
    const thumbnail = `${kick.server.origin(KICK_HOST)}/thumbnails/a.png`;
    kick.videos.set(SLUG, [
      {
        id: 1,
        session_title: VOD_TITLE,
        created_at: "2026-12-01 20:00:00",
        source: hls.masterUrl,
        duration: hls.seconds * 1000,
        thumbnail: { src: thumbnail },
      },
      {
        id: 2,
        session_title: "<b>Second</b>",
        created_at: "2026-12-02 21:00:00",
        // Its own paths on the host: its requests are told apart from the first broadcast's.
        source: hls.masterUrlOf("second"),
        duration: 60_000,
      },
    ]);
    kick.clips.set(SLUG, {
      clips: [{ ...clipOne(), thumbnail_url: thumbnail }],
    });
    await navigate("/app/videos");
    await until("return document.body.innerText.includes('2026-12-02 21:00:00')", "the broadcasts");
    const body = await page<string>("return document.body.innerText");
    expect(body.indexOf(VOD_TITLE)).toBeLessThan(body.indexOf("<b>Second</b>"));
    expect(body).toContain("2026-12-01 20:00:00");
    await until("return [...document.images].some((i) => i.complete && i.naturalWidth === 2)", "the preview");
    await navigate("/app/videos/clips");
    await until("return document.body.innerText.includes('friend')", "the clips");
    const asked = kick.listRequests();
    expect(asked.map((r) => r.path)).toEqual([
      "/api/v2/channels/night%2Fowl%3F%23%25/videos",
      "/api/v2/channels/night%2Fowl%3F%23%25/clips",
    ]);
    expect(asked.every((r) => r.headers.authorization === undefined)).toBe(true);

    kick.clips.set(SLUG, { clips: [] });
    await navigate("/app/videos");
    await navigate("/app/videos/clips");
    await until("return document.body.innerText.includes('You have no clips')", "the empty text");
    kick.clips.delete(SLUG);
  });

  it("asks before fetching the converter, shows a wrong archive's failure, then installs the right one", async () => {
    await navigate("/app/videos");
    await openDownload(0);
    await until("return document.body.innerText.includes('Additional Tool Required')", "the consent panel");
    expect(await dialogText()).toContain("you agree to allow MORAVEL to download FFmpeg automatically");
    expect(await click("Close", "[role=dialog] .flex-col-reverse")).toBe(false);
    expect(archive.server.requests).toEqual([]);

    archive.serve(zipArchive({ "bin/ffmpeg": Buffer.from("#!/bin/sh\n") }));
    await click("Download FFmpeg", "[role=dialog]");
    await until(
      "return document.body.innerText.includes('Failed to download FFmpeg: Failed to verify FFmpeg archive: digest mismatch')",
      "the failure",
    );
    expect(existsSync(join(appDataFolder(desktop()), "resources/exec/ffmpeg"))).toBe(false);

    archive.serve(archive.archive);
    await click("Download FFmpeg", "[role=dialog]");
    await until("return !!document.querySelector('[role=dialog] [role=combobox]')", "the download part", 30_000);
  });

  it("downloads a broadcast in the chosen quality into a safe name, with progress, notification and reveal", async () => {
    expect(await qualities()).toEqual([
      "1280x720 (2.5Mbps, ~1MB)",
      "1280x720 (2.5Mbps, ~1MB)",
      "640x360 (0.8Mbps, ~0MB)",
      "Unknown (0.4Mbps, ~0MB)",
    ]);
    await chooseQuality("1280x720 (2.5Mbps, ~1MB)");
    hls.holdSegments();
    await startDownload();

    const name = `Downloading ${VOD_TITLE}`;
    await until("return document.body.innerText.includes(arguments[0])", "the job in the sidebar", 10_000, name);
    await waitFor(() => (hls.segmentRequests().length > 0 ? true : undefined), 20_000, "the held segments");
    const shown = await until<number>(
      "return Number(document.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow')) || 0",
      "the gauge's value",
    );
    expect(shown).toBeGreaterThanOrEqual(1);
    expect(shown).toBeLessThanOrEqual(90);
    hls.releaseSegments();
    await until("return !!document.querySelector('[aria-label=Completed]')", "the completed job", 30_000);
    await waitFor(() => (notifications().length ? true : undefined), 10_000, "the notification");
    expect(notifications()).toEqual([
      { app: "Moravel Sablo", summary: "Download Complete", body: `${VOD_TITLE} has been downloaded successfully` },
    ]);
    await waitFor(() => (shownFiles().length ? true : undefined), 10_000, "the file manager's call");
    const [file] = shownFiles();
    expect(basename(file!)).toBe("Night_Day stream.mp4");
    expect(hls.server.requests.some((r) => r.path === "/vod/720p/index.m3u8")).toBe(true);

    const { stdout } = await run("ffprobe", [
      "-v",
      "error",
      "-show_entries",
      "stream=codec_type:format=duration",
      "-of",
      "json",
      file!,
    ]);
    const probed = JSON.parse(stdout) as { streams: { codec_type: string }[]; format: { duration: string } };
    expect(probed.streams.map((s) => s.codec_type).sort()).toEqual(["audio", "video"]);
    expect(Number(probed.format.duration)).toBeCloseTo(hls.seconds, 0);
    expect(workingFolders()).toEqual([]);
    await until("return !document.body.innerText.includes(arguments[0])", "the completed job cleaned up", 10_000, name);
  });

  // The failed job's card, read from the sidebar: its name and its error line.
  const failedCard = async () =>
    (await page<string | null>("return document.querySelector('button[aria-label=Retry]')?.parentElement.innerText")) ??
    undefined;

  it("shows a download whose second segment answers 500 as failed, tells the desktop, and dismisses it", async () => {
    const notified = notifications().length;
    const shown = shownFiles().length;
    hls.failSegments(["segment1.ts"]);
    try {
      await navigate("/app/videos");
      await downloadSecondAt360p();
      const card = await waitFor(failedCard, 30_000, "the failed job's card");
      expect(card).toContain("Downloading <b>Second</b>");
      expect(card).toContain("Download failed:");
      await waitFor(() => (workingFolders().length === 0 ? true : undefined), 20_000, "the working folder removed");
    } finally {
      hls.failSegments([]);
    }
    await waitFor(() => (notifications().length > notified ? true : undefined), 10_000, "the failure's notification");
    expect(notifications().slice(notified)).toEqual([
      { app: "Moravel Sablo", summary: "Download Failed", body: "<b>Second</b> could not be downloaded" },
    ]);
    expect(existsSync(join(desktop().folders.home, SECOND_FILE))).toBe(false);
    expect(converters()).toEqual([]);
    expect(shownFiles().length).toBe(shown);
    await click("Dismiss");
    await until("return !document.body.innerText.includes('Downloading <b>Second</b>')", "the card dismissed");
  });

  it("downloads a clip's own playlist without a quality list", async () => {
    await navigate("/app/videos/clips");
    kick.clips.set(SLUG, {
      clips: [clipOne()],
    });
    await navigate("/app/videos");
    await navigate("/app/videos/clips");
    await openDownload(0);
    expect(await dialogText()).toContain("Click download to download the clip.");
    const before = hls.server.requests.length;
    await startDownload();
    await waitFor(() => (shownFiles().length === 2 ? true : undefined), 30_000, "the clip's file");
    expect(basename(shownFiles()[1]!)).toBe("Clip one.mp4");
    const asked = hls.server.requests.slice(before).map((r) => r.path);
    expect(asked[0]).toBe("/clip/playlist.m3u8");
    expect(asked.every((path) => path.startsWith("/clip/"))).toBe(true);
  });

  it("cancels a running download from the gauge, leaving no file, folder or notification", async () => {
    const notified = notifications().length;
    const shown = shownFiles().length;
    hls.holdSegments();
    await navigate("/app/videos");
    await downloadSecondAt360p();
    await waitFor(
      () => (hls.segmentRequests().length > 0 && workingFolders().length ? true : undefined),
      20_000,
      "the held download",
    );
    await until("return !!document.querySelector('[role=progressbar]')", "the gauge");
    await page(
      "document.querySelector('[role=progressbar]').parentElement.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }))",
    );
    expect(await until("return !!document.querySelector('button[aria-label=Cancel]')", "the cancel button")).toBe(true);
    await click("Cancel");
    await until("return !document.body.innerText.includes('Downloading <b>Second</b>')", "the job removed", 2000);
    await waitFor(() => (workingFolders().length === 0 ? true : undefined), 20_000, "the working folder removed");
    expect(existsSync(join(desktop().folders.home, SECOND_FILE))).toBe(false);
    const cancelledJobAsked = () => hls.segmentRequests().filter((path) => path.startsWith("/second/"));
    const askedBeforeRelease = cancelledJobAsked();
    hls.releaseSegments();
    // A later download to its end: the cancelled job, had it gone on, would have ended and told first.
    rmSync(join(desktop().folders.home, "Night_Day stream.mp4"), { force: true });
    await openDownload(0);
    await qualities();
    await chooseQuality("640x360");
    await startDownload();
    await waitFor(
      () => (notifications().length > notified ? true : undefined),
      30_000,
      "the later download's notification",
    );
    expect(notifications().slice(notified)).toEqual([
      { app: "Moravel Sablo", summary: "Download Complete", body: `${VOD_TITLE} has been downloaded successfully` },
    ]);
    // The later download is over once its file is shown, which comes after its notification.
    await waitFor(() => (shownFiles().length > shown ? true : undefined), 10_000, "the later download's file");
    expect(
      shownFiles()
        .slice(shown)
        .map((file) => basename(file)),
    ).toEqual(["Night_Day stream.mp4"]);
    expect(existsSync(join(desktop().folders.home, SECOND_FILE))).toBe(false);
    // Nor did it ask for anything more, however late it would have told.
    expect(cancelledJobAsked()).toEqual(askedBeforeRelease);
  });

  it("shows a download whose host stalls as failed once its transfer gives up, and Retry downloads it", async () => {
    const notified = notifications().length;
    const shown = shownFiles().length;
    hls.holdSegments();
    try {
      await navigate("/app/videos");
      await downloadSecondAt360p();
      expect(await waitFor(failedCard, 100_000, "the stalled job's card")).toContain("Download failed:");
      await waitFor(() => (notifications().length > notified ? true : undefined), 10_000, "the failure's notification");
    } finally {
      hls.releaseSegments();
    }
    await click("Retry");
    await waitFor(
      () => (notifications().length > notified + 1 ? true : undefined),
      30_000,
      "the retried download's notification",
    );
    expect(
      notifications()
        .slice(notified)
        .map((call: { summary: string }) => call.summary),
    ).toEqual(["Download Failed", "Download Complete"]);
    await waitFor(() => (shownFiles().length > shown ? true : undefined), 10_000, "the retried download's file");
    const [file] = shownFiles().slice(shown);
    expect(basename(file!)).toBe(SECOND_FILE);
    rmSync(file!);
  }, 180_000);

  it("quits from the tray menu while a download runs: exit code 0, nothing left behind", async () => {
    hls.holdSegments();
    await downloadSecondAt360p();
    await waitFor(
      () => (hls.segmentRequests().length > 0 && workingFolders().length ? true : undefined),
      20_000,
      "the held download",
    );

    const item = await waitFor(
      () => /registered (\S+)\n/.exec(desktop().readLog("tray-host"))?.[1],
      10_000,
      "the tray icon",
    );
    const gdbus = (...args: string[]) =>
      run("gdbus", ["call", "--session", "--dest", item, "--object-path", "/MenuBar", ...args], {
        env: desktop().env,
        timeout: 5000,
      });
    const { stdout: layout } = await gdbus("--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]");
    const quit = /<\((\d+), \{[^}]*'label': <'Quit'>/.exec(layout)?.[1];
    await gdbus("--method", "com.canonical.dbusmenu.Event", quit!, "clicked", "<0>", "0");

    const exitCode = join(dir, "exit-code");
    await waitFor(() => (existsSync(exitCode) ? true : undefined), 20_000, "the program's end");
    expect(readFileSync(exitCode, "utf8").trim()).toBe("0");
    expect(sabloProcesses(desktop())).toEqual([]);
    expect(converters()).toEqual([]);
    expect(workingFolders()).toEqual([]);
    expect(existsSync(join(desktop().folders.home, SECOND_FILE))).toBe(false);
  });
});
