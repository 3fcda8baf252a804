// `make run` on a built tree to the signed-in Home page painted (a second run of the world, which starts
// signed in), beside the program's own launch to Home in a world already up. The program runs without
// automation there, so the paint is read from the screen: ffmpeg's X11 grabber streams the corner where
// the sidebar shows the world user's avatar, and the first frame that holds it counts.
import { type ChildProcess, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { driveInWorld } from "../../driver/world_program";
import { Desktop } from "../../fakes/desktop/desktop";
import { waitFor, withTimeout } from "../../fakes/server/processes";
import { World } from "../../world/world";

const ROOT = resolve(import.meta.dirname, "../..");
// The sidebar's avatar lies in this corner of an undecorated window at the screen's origin.
const CORNER = { width: 240, height: 120 };
// The avatar's fill (world/user.ts), and how many of its pixels make it shown.
const AVATAR = [0x6d, 0x28, 0xd9];
const SHOWN_PIXELS = 200;

export interface WorldStartSample {
  makeRunMs: number;
  launchMs: number;
}

// Resolves with the epoch time of the first grabbed frame that shows the avatar.
function avatarShown(display: string): { shown: Promise<number>; stop(): void } {
  const grabber = spawn(
    "ffmpeg",
    [
      ...["-loglevel", "error", "-f", "x11grab", "-framerate", "60"],
      ...["-video_size", `${CORNER.width}x${CORNER.height}`, "-i", `${display}+0,0`],
      ...["-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
    ],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  const frameBytes = CORNER.width * CORNER.height * 3;
  let pending = Buffer.alloc(0);
  const shown = new Promise<number>((done) => {
    grabber.stdout.on("data", (chunk: Buffer) => {
      const at = Date.now();
      pending = Buffer.concat([pending, chunk]);
      while (pending.length >= frameBytes) {
        const frame = pending.subarray(0, frameBytes);
        pending = pending.subarray(frameBytes);
        let matching = 0;
        for (let i = 0; i < frame.length; i += 3) {
          if (AVATAR.every((value, channel) => Math.abs(frame[i + channel]! - value) <= 8)) matching++;
        }
        if (matching >= SHOWN_PIXELS) done(at);
      }
    });
  });
  return { shown, stop: () => grabber.kill("SIGKILL") };
}

async function timeToHome(display: string, start: () => void): Promise<number> {
  const watch = avatarShown(display);
  try {
    const startedAt = Date.now();
    start();
    return (await withTimeout(watch.shown, 60_000, "the signed-in Home page")) - startedAt;
  } finally {
    watch.stop();
  }
}

// The first run signs in, through the page as the button's press would, so the runs measured start signed in.
async function signIn(folder: string, screen: Desktop): Promise<void> {
  const world = await World.start(folder, () => {}, screen.env);
  try {
    const session = await driveInWorld(world);
    const shows = (script: string) => async () => (await session.execute<boolean>(script)) || undefined;
    await waitFor(shows("return !!document.querySelector('main button')"), 30_000, "the sign-in button");
    await session.execute("document.querySelector('main button').click()");
    await waitFor(shows("return location.pathname === '/app'"), 30_000, "Home after the sign-in");
    await session.delete().catch(() => {});
  } finally {
    await world.stop();
  }
}

async function makeRunOnce(folder: string, screen: Desktop): Promise<number> {
  let make: ChildProcess | undefined;
  const ms = await timeToHome(screen.env.DISPLAY!, () => {
    make = spawn("make", ["-s", "run"], {
      cwd: ROOT,
      env: { ...screen.env, SABLO_WORLD: folder },
      detached: true,
      stdio: "ignore",
    });
  });
  const ended = new Promise((done) => make!.once("exit", done));
  process.kill(-make!.pid!, "SIGINT");
  await withTimeout(ended, 30_000, "make run's end");
  return ms;
}

async function launchOnce(folder: string, screen: Desktop): Promise<number> {
  const world = await World.start(folder, () => {}, screen.env);
  try {
    return await timeToHome(screen.env.DISPLAY!, () => world.launch(join(world.desktop.folders.logs, "sablo.log")));
  } finally {
    await world.stop();
  }
}

export async function measureWorldStart(runs: number): Promise<WorldStartSample[]> {
  const screen = await Desktop.start();
  const folder = mkdtempSync(join(tmpdir(), "sablo-bench-world-"));
  try {
    await signIn(folder, screen);
    const samples: WorldStartSample[] = [];
    for (let run = 0; run < runs; run++) {
      samples.push({ makeRunMs: await makeRunOnce(folder, screen), launchMs: await launchOnce(folder, screen) });
      process.stdout.write(".");
    }
    return samples;
  } finally {
    await screen.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}
