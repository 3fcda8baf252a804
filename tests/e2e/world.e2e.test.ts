// The local world of `make run`, walked as a person would: one press of Sign in, the pages at work, and an
// interrupt that leaves nothing of it behind; a second run starts signed in, as the first left it.
import { type ChildProcess, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { environOf, waitFor, withTimeout } from "../../fakes/processes";
import { World } from "../../world/world";
import { Desktop } from "./desktop";
import { clickOn, pageValue } from "./page";
import type { Session } from "./webdriver";
import { driveInWorld } from "./world_program";
import { XWindow } from "./x11";

const RUN = resolve(import.meta.dirname, "../../world/run.ts");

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

  // One run of the world with the program under the driver; stopped whatever the walk did.
  async function inWorld(walk: (session: Session, main: XWindow) => Promise<void>): Promise<void> {
    const world = await World.start(folder, (line) => said.push(line), screen.env);
    try {
      const session = await driveInWorld(world);
      const main = await XWindow.find(screen, "Sablo");
      await walk(session, main);
      await session.delete().catch(() => {});
    } finally {
      await world.stop();
    }
  }

  const homeShows = (session: Session) =>
    pageValue(
      session,
      "the signed-in Home page with the world's user",
      "return location.pathname === '/app' && document.body.innerText.includes('NightOwl')",
    );

  it("signs in with one press of Sign in, through the desktop's browser and the second launch", async () => {
    await inWorld(async (session, main) => {
      await waitFor(
        async () =>
          (await session.execute<boolean>(
            "return [...document.querySelectorAll('main button')].some((b) => b.textContent.includes('Sign in with Moravel'))",
          )) || undefined,
        30_000,
        "the sign-in button",
      );
      await main.activate();
      await clickOn(session, main, "main button");
      await waitFor(() => homeShows(session), 30_000, "Home after the sign-in");
      expect(said).toContain("signed in as NightOwl");
    });
  });

  it("starts signed in on a second run", async () => {
    await inWorld(async (session) => {
      await waitFor(() => homeShows(session), 30_000, "Home at start");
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
