import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll } from "vitest";
import { waitFor } from "../fakes/server/processes";
import { type StandInOptions, type StandIns, startStandIns } from "../fakes/stand_ins";
import { Launched, type ProgramOptions } from "./harness";
import { storeToken } from "./keyring";
import type { PageScripts } from "./webdriver";

export type Fakes = StandIns;

export interface SignedInOptions extends Omit<ProgramOptions, "certificates">, StandInOptions {
  // Runs once the fakes are up, before the program starts: routes of other groups, more fakes. The
  // services it gives are added to the program's configuration.
  setUp?: (fakes: Fakes) => void | Record<string, string> | Promise<void | Record<string, string>>;
  // Runs as soon as the program's first page has loaded, before the boot stages are waited for.
  afterLaunch?: (program: Launched) => Promise<void>;
}

export interface SignedIn extends Fakes {
  program: Launched;
  // The token the program was signed in with.
  token: string;
  stop(): Promise<void>;
}

// The stand-ins every signed-in page needs (a healthy API, an update server with nothing newer), and those
// the options ask for, in a folder of their own.
export function startFakes(options: StandInOptions = {}): Promise<Fakes> {
  return startStandIns(mkdtempSync(join(tmpdir(), "sablo-fakes-")), options);
}

export async function stopFakes(fakes: Fakes): Promise<void> {
  await fakes.close();
  rmSync(fakes.dir, { recursive: true, force: true });
}

// The program on a desktop with an unlocked keyring that already holds a token the API accepts, so the
// boot stages go straight through to "/app"; resolves once "/app" shows.
export async function signedInProgram(options: SignedInOptions = {}): Promise<SignedIn> {
  const fakes = await startFakes({ hosts: options.hosts, kick: options.kick, chat: options.chat });
  let program: Launched | undefined;
  try {
    const extra = (await options.setUp?.(fakes)) ?? {};
    const token = fakes.api.issueToken();
    program = await Launched.program({
      ...options,
      secrets: "keyring",
      certificates: fakes.certificates,
      services: {
        ...fakes.services,
        ...options.services,
        ...extra,
      },
      beforeStart: async (desktop) => {
        await storeToken(desktop, token);
        await options.beforeStart?.(desktop);
      },
    });
    await options.afterLaunch?.(program);
    await waitForPath(program, "/app");
    const launched = program;
    const stop = async () => {
      await launched.stop();
      await stopFakes(fakes);
    };
    return { ...fakes, program: launched, token, stop };
  } catch (error) {
    await program?.stop().catch(() => {});
    await stopFakes(fakes).catch(() => {});
    throw error;
  }
}

// Waits until the page's location is `path`.
export function waitForPath(program: Launched, path: string, ms = 30_000): Promise<true> {
  return waitForPathOf(program.session, path, ms);
}

export function waitForPathOf(page: PageScripts, path: string, ms = 30_000): Promise<true> {
  return waitFor(
    async () => ((await page.execute<string>("return location.pathname")) === path ? true : undefined),
    ms,
    `the page at ${path}`,
  );
}

// One signed-in program for the test file that calls this (inside its describe), stopped after it.
export function signedInForFile(
  options: () => SignedInOptions | Promise<SignedInOptions> = () => ({}),
): () => SignedIn {
  let signedIn: SignedIn | undefined;
  beforeAll(async () => {
    signedIn = await signedInProgram(await options());
  });
  afterAll(async () => {
    await signedIn?.stop();
  });
  return () => {
    if (!signedIn) throw new Error("the signed-in program did not start");
    return signedIn;
  };
}
