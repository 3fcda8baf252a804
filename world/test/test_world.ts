import { mkdirSync, readFileSync } from "node:fs";
import { request } from "node:https";
import { join } from "node:path";
import { Desktop } from "../../fakes/desktop/desktop";
import { FakeServer } from "../../fakes/server/fake_server";
import { startStandIns } from "../../fakes/stand_ins";
import { CDN_HOST, type WorldContext, worldContext } from "../part";

// A world for the parts' own tests: a desktop without a screen (a fresh folder and a session bus of its
// own, which the programs that `context.spawn` starts join) and the shared stand-ins on one certificate.
// `stop` ends them all.
export interface TestWorld {
  context: WorldContext;
  // What the parts said on the terminal.
  said: string[];
  // The bus's environment, for tools that talk to the spawned programs.
  env: NodeJS.ProcessEnv;
  // A request through real TLS that trusts only the world's CA (a GET unless told otherwise).
  send(url: string, options?: SendOptions): Promise<{ status: number; type: string | undefined; body: Buffer }>;
  stop(): Promise<void>;
}

export interface SendOptions {
  method?: string;
  headers?: Record<string, string>;
  body?: Buffer;
}

export async function startTestWorld(hosts: string[]): Promise<TestWorld> {
  const desktop = await Desktop.start({ screen: "none" });
  const root = desktop.folders.root;

  const standIns = await startStandIns(root, { hosts: [CDN_HOST, ...hosts], kick: true });
  const { certificates, api } = standIns;
  const kick = standIns.kick!;
  const cdn = await FakeServer.start(certificates);
  const folder = join(root, "world");
  mkdirSync(folder);
  const said: string[] = [];
  const context = worldContext(folder, { certificates, api, kick, cdn }, desktop, (line) => said.push(line));
  const ca = readFileSync(certificates.caFile);
  const send = (url: string, { method = "GET", headers, body }: SendOptions = {}) => {
    const { hostname, port, pathname } = new URL(url);
    const options = {
      host: "127.0.0.1",
      port,
      path: pathname,
      method,
      headers,
      servername: hostname,
      ca,
      timeout: 10_000,
    };
    return new Promise<{ status: number; type: string | undefined; body: Buffer }>((resolve, reject) => {
      request(options, (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (chunk: Buffer) => chunks.push(chunk));
        res.on("end", () =>
          resolve({ status: res.statusCode ?? 0, type: res.headers["content-type"], body: Buffer.concat(chunks) }),
        );
      })
        .on("error", reject)
        .end(body);
    });
  };
  const stop = async () => {
    await desktop.stop();
    await Promise.all([standIns.close(), cdn.close()]);
  };
  return { context, said, env: desktop.env, send, stop };
}
