// The stand-ins every page of the world needs (the Moravel API with its sign-in and "me", the website, the
// release server with nothing newer, Kick's web API and chat, the pictures) and the parts that fill them,
// behind one certificate made at start and trusted through the program's test configuration only.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Desktop } from "../fakes/desktop/desktop";
import type { MoravelApi } from "../fakes/moravel/api";
import { startCdn } from "../fakes/pictures/cdn";
import type { Certificates } from "../fakes/server/certificates";
import type { FakeServer } from "../fakes/server/fake_server";
import { startStandIns } from "../fakes/stand_ins";
import { AVATAR_HOST, CDN_HOST, sharedServices, type WorldPart, worldContext } from "./part";
import { WORLD_PARTS } from "./parts";
import { WORLD_USER, userAvatar } from "./user";
import { WorldError } from "./world_error";

export const WEBSITE_HOST = "www.mv.localhost";
const worldHosts = () => [WEBSITE_HOST, AVATAR_HOST, CDN_HOST, ...WORLD_PARTS.flatMap((part) => part.hosts)];

const KEPT_REQUESTS = 1000;

export interface WorldServices {
  certificates: Certificates;
  api: MoravelApi;
  // The file that SABLO_TEST_CONFIG names.
  testConfig: string;
  // Store files that a new profile starts with.
  firstRun: Record<string, unknown>;
  close(): Promise<void>;
}

// Every stand-in listens on a port of its own that the system picked free on 127.0.0.1.
async function listening<T>(start: () => Promise<T>): Promise<T> {
  try {
    return await start();
  } catch (error) {
    throw new WorldError(`no loopback port for a stand-in service (${String(error)})`);
  }
}

export async function startServices(
  folder: string,
  desktop: Desktop,
  say: (line: string) => void,
): Promise<WorldServices> {
  const runFolder = join(desktop.folders.tmp, "services");
  mkdirSync(runFolder, { recursive: true });
  const closers: (() => Promise<void>)[] = [];
  const parts: WorldPart[] = [];
  const close = async () => {
    for (const part of parts.reverse()) await part.stop().catch(() => {});
    for (const closer of closers.reverse()) await closer().catch(() => {});
  };
  try {
    const standIns = await listening(() => startStandIns(runFolder, { hosts: worldHosts(), kick: true }));
    closers.push(() => standIns.close());
    const { certificates, api } = standIns;
    const kick = standIns.kick!;
    api.user = WORLD_USER;
    const avatar = userAvatar(folder);
    const cdn: FakeServer = await listening(() =>
      startCdn(
        { covers: () => undefined, avatar: (slug) => (slug === WORLD_USER.Slug ? avatar : undefined) },
        certificates,
      ),
    );
    closers.push(() => cdn.close());

    // The program asks for a profile and a level with every chat message: a world that runs for hours
    // keeps only the latest of what it was asked.
    for (const server of [api.server, cdn, kick.server]) server.keepRequests = KEPT_REQUESTS;

    const context = worldContext(folder, { certificates, api, kick, cdn }, desktop, say);
    for (const { start } of WORLD_PARTS) parts.push(await start(context));

    return {
      certificates,
      api,
      testConfig: await standIns.testConfig({
        moravel_website: api.origin(WEBSITE_HOST),
        ...sharedServices(kick, cdn),
        ...Object.assign({}, ...parts.map((part) => part.services)),
      }),
      firstRun: Object.assign({}, ...parts.map((part) => part.firstRun ?? {})),
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}
