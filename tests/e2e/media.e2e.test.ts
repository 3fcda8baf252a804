import { execFile } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Launched, SABLO, VERSION } from "../../driver/harness";
import { Desktop } from "../../fakes/desktop/desktop";
import { catchesSignal, processesOfRun, waitFor } from "../../fakes/server/processes";
import { FakePlayer } from "./mpris_player";
import { invoke, listen, programForFile, received } from "./program";

// The instance suffix is what a second window of a player adds to its bus name; the library drops it.
const PLAYER_NAME = "sabloe2e.instance4242";
const APP_ID = "sabloe2e";
// Quotes, a backslash and non-ASCII text must come through both JSON layers unchanged.
const TITLE = 'Say "hi" \\ to Zoë ♪';

// Reports come about once a second while a player is there, so this much silence means none will come.
const run = promisify(execFile);

// The session-bus connections of the program started from `binary`, by unique name. The library watches
// players on a connection of its own, beside the application's.
async function busConnections(launched: Launched, binary = SABLO): Promise<string[]> {
  const pid = processesOfRun(launched.desktop.runId).find(
    (candidate) => readFileSync(`/proc/${candidate}/cmdline`, "latin1").split("\0")[0] === binary,
  );
  const bus = async (method: string, ...args: string[]) =>
    (
      await run(
        "gdbus",
        ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus"].concat([
          "--method",
          `org.freedesktop.DBus.${method}`,
          ...args,
        ]),
        { env: launched.desktop.env },
      )
    ).stdout;
  const names = [...(await bus("ListNames")).matchAll(/'(:[\d.]+)'/g)].map((match) => match[1]!);
  const owners = await Promise.all(names.map((name) => bus("GetConnectionUnixProcessID", name).catch(() => "")));
  return names.filter((_, i) => owners[i]!.trim() === `(uint32 ${pid},)`);
}

type MediaSessionRecord = Record<string, unknown>;

async function startPlayer(desktop: Desktop): Promise<FakePlayer> {
  const player = await FakePlayer.start(desktop, PLAYER_NAME);
  await player.command(`title ${TITLE}`, "artist Mira Vale", "length 215000000", "position 42000000", "status Playing");
  return player;
}

const mediaUpdates = (launched: Launched) => received<unknown>(launched, "media-update");

// Waits for a report, later than the first `after` ones, whose records satisfy `wanted`.
function nextReport(launched: Launched, after: number, wanted: (records: MediaSessionRecord[]) => boolean) {
  return waitFor(
    async () => {
      const reports = (await mediaUpdates(launched)).slice(after);
      return reports
        .map((payload) => (typeof payload === "string" ? (JSON.parse(payload) as MediaSessionRecord[]) : undefined))
        .find((records) => records && wanted(records));
    },
    10_000,
    "a media-update",
  );
}

const programLines = (launched: Launched) => launched.desktop.readLog("webdriver").split("\n");

describe("media bridge with the library beside the program", () => {
  const program = programForFile();
  let player: FakePlayer;
  beforeAll(async () => {
    await listen(program(), "media-update");
    player = await startPlayer(program().desktop);
  });

  it("forwards each report of the library to the page's listener as one JSON string", async () => {
    const launched = program();

    const [first] = await waitFor(
      async () => {
        const reports = await mediaUpdates(launched);
        return reports.length > 0 ? reports : undefined;
      },
      10_000,
      "a media-update",
    );
    expect(typeof first).toBe("string");
    // Reports from while the player was being set up may show part of it; "Playing" was its last command.
    const record = { name: TITLE, artist: "Mira Vale", app: APP_ID, isPlaying: true, duration: 215, position: 42 };
    expect(await nextReport(launched, 0, (records) => records[0]?.isPlaying === true)).toEqual([record]);

    // Later reports follow the player.
    const seen = (await mediaUpdates(launched)).length;
    await player.command("status Paused");
    expect(await nextReport(launched, seen, (records) => records[0]?.isPlaying === false)).toEqual([
      { ...record, isPlaying: false },
    ]);
  });

  it("shutdown_dll releases the library for good: no report after it, and a second call answers null", async () => {
    const launched = program();
    await nextReport(launched, (await mediaUpdates(launched)).length, () => true);

    const connected = await busConnections(launched);
    expect(await invoke(launched, "shutdown_dll")).toEqual({ ok: true, value: null });
    expect(programLines(launched)).toEqual(
      expect.arrayContaining(["Calling UnregisterCallback...", "DLL unloaded successfully"]),
    );
    // A report that the library emitted just before it stopped may still be on its way; one more round
    // trip through the main loop lets it land before counting.
    await invoke(launched, "plugin:app|version");
    const before = (await mediaUpdates(launched)).length;
    // Released, the library has left the bus: nothing watches the player any more.
    await waitFor(
      async () => ((await busConnections(launched)).length === connected.length - 1 ? true : undefined),
      10_000,
      "the library's bus connection closed",
    );
    await player.command("title Another Song");
    await invoke(launched, "plugin:app|version");
    expect((await mediaUpdates(launched)).length).toBe(before);

    expect(await invoke(launched, "shutdown_dll")).toEqual({ ok: true, value: null });
  });
});

describe("media bridge without the library", () => {
  // A copy of the program in a folder of its own, which has no resources/dll beside it.
  let folder = "";
  afterAll(() => folder && rmSync(folder, { recursive: true, force: true }));
  const program = programForFile(() => {
    folder = mkdtempSync(join(tmpdir(), "sablo-no-library-"));
    copyFileSync(SABLO, join(folder, "sablo"));
    return { binary: join(folder, "sablo") };
  });

  it("starts and serves the page, says why, and never sends a media-update", async () => {
    const launched = program();
    await listen(launched, "media-update");
    await startPlayer(launched.desktop);

    expect(await invoke(launched, "plugin:app|version")).toEqual({ ok: true, value: VERSION });
    const path = join(folder, "resources/dll/libcantabel.so");
    expect(programLines(launched)).toEqual(
      expect.arrayContaining([
        `Attempting to load DLL from: "${path}"`,
        "Failed to load DLL: DLL file does not exist at the specified path",
      ]),
    );
    // Only the application's own connection: no watcher of players was started.
    expect(await busConnections(launched, join(folder, "sablo"))).toHaveLength(1);
    expect(await mediaUpdates(launched)).toEqual([]);
    expect(await invoke(launched, "shutdown_dll")).toEqual({ ok: true, value: null });
  });
});

describe("media bridge at exit", () => {
  let desktop: Desktop | undefined;
  afterAll(() => desktop?.stop());

  it("releases the library at the first exit request, then ends with exit code 0", async () => {
    desktop = await Desktop.start();
    await startPlayer(desktop);
    const sablo = desktop.spawn("sablo", SABLO, []);
    const lines = () => desktop!.readLog("sablo").split("\n");
    const reported = () => lines().some((line) => line.endsWith(`Processed media session: ${APP_ID}`));
    // The program takes SIGTERM as an exit request only once its main loop runs; before, it would just die.
    await waitFor(
      () => (reported() && catchesSignal(sablo.pid, "SIGTERM") ? true : undefined),
      15_000,
      "the library's report and the program's SIGTERM handler",
    );

    process.kill(sablo.pid, "SIGTERM");
    await waitFor(() => (sablo.running ? undefined : true), 15_000, "the program's exit");
    expect({ code: sablo.process.exitCode, signal: sablo.process.signalCode }).toEqual({ code: 0, signal: null });
    const exitLines = [
      "ExitRequested event received",
      "Calling UnregisterCallback...",
      "DLL unloaded successfully",
      "Exiting app",
    ];
    expect(lines().filter((line) => exitLines.includes(line))).toEqual([...exitLines, "ExitRequested event received"]);
  });
});
