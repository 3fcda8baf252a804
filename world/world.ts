// The local world: the desktop of its own, the stand-ins of every outside service and their parts, and
// what a person's profile keeps between runs (the Moravel stand-in's sign-in, the program's first store
// files). `make run` starts the program in it; the world's end-to-end test drives the program in it.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Desktop } from "../fakes/desktop/desktop";
import { SABLO } from "../fakes/desktop/programs";
import { appDataFolderIn, placeStoreFiles } from "../fakes/desktop/store_files";
import type { MoravelApi } from "../fakes/moravel/api";
import type { Child } from "../fakes/server/processes";
import { installBrowser, startWorldDesktop } from "./desktop";
import { checkNeeds } from "./needs";
import { startServices, type WorldServices } from "./services";
import { userName } from "./user";

// The Moravel stand-in's sign-in, kept as a service keeps its sessions, so that the token in the world's
// keyring still passes on the next run. The terminal hears of each token's first "me".
function keepSignIn(folder: string, api: MoravelApi, say: (line: string) => void): void {
  const file = join(folder, "moravel-sign-in.json");
  if (existsSync(file)) api.current = (JSON.parse(readFileSync(file, "utf8")) as { token?: string }).token;
  let kept = api.current;
  let told: string | undefined;
  api.server.route(
    "GET",
    "/api/v2/app/me",
    api.guarded(() => {
      if (api.current !== kept) writeFileSync(file, JSON.stringify({ token: (kept = api.current) }), { mode: 0o600 });
      if (api.current !== told) say(`signed in as ${userName(api.user)}`);
      told = api.current;
      return { body: api.user };
    }),
  );
}

export class World {
  private constructor(
    readonly desktop: Desktop,
    readonly services: WorldServices,
  ) {}

  // The world in `folder`, every part of it running, on the screen of `session`; a new profile gets the
  // parts' first store files.
  static async start(folder: string, say: (line: string) => void, session = process.env): Promise<World> {
    checkNeeds(session.PATH);
    const desktop = await startWorldDesktop(folder, say, session);
    try {
      const services = await startServices(folder, desktop, say);
      keepSignIn(folder, services.api, say);
      installBrowser(
        desktop,
        { codeAddress: `${services.api.origin()}/__control/code`, caFile: services.certificates.caFile },
        say,
      );
      if (!existsSync(appDataFolderIn(desktop.folders.data))) placeStoreFiles(desktop.folders.data, services.firstRun);
      return new World(desktop, services);
    } catch (error) {
      await desktop.stop();
      throw error;
    }
  }

  // The program as a user starts it, its output on the terminal (or in the file `log` names).
  launch(log: string | number = process.stderr.fd): Child {
    return this.desktop.spawn("sablo", SABLO, [], { SABLO_TEST_CONFIG: this.services.testConfig }, { log });
  }

  async stop(): Promise<void> {
    await this.desktop.stop();
    await this.services.close();
  }
}
