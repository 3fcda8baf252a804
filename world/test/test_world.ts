import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startSessionBus } from "../../fakes/desktop/session";
import { KickFake } from "../../fakes/kick/kick";
import { API_HOST, MoravelApi } from "../../fakes/moravel/api";
import { makeCertificates } from "../../fakes/server/certificates";
import { FakeServer } from "../../fakes/server/fake_server";
import { Child } from "../../fakes/server/processes";
import { CDN_HOST, KICK_HOST, type WorldContext } from "../part";

// A world for the parts' own tests: a fresh folder, the shared stand-ins on one certificate and a session
// bus of its own, which the programs that `context.spawn` starts join. `stop` ends them all.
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
  const root = mkdtempSync(join(tmpdir(), "sablo-world-part-"));
  const logs = join(root, "logs");
  mkdirSync(logs);
  const children: Child[] = [];
  const env: NodeJS.ProcessEnv = { PATH: process.env.PATH, HOME: root };
  const start = (
    name: string,
    command: string,
    args: string[],
    pipes: { commandPipes?: boolean; extraPipes?: number },
  ) => {
    const child = Child.start(name, command, args, { env, log: join(logs, `${name}.log`), ...pipes });
    children.push(child);
    return child;
  };
  env.DBUS_SESSION_BUS_ADDRESS = await startSessionBus((name, command, args, _env, pipes = {}) =>
    start(name, command, args, pipes),
  );

  const certificates = makeCertificates(root, [API_HOST, KICK_HOST, CDN_HOST, ...hosts]);
  const [api, kick, cdn] = await Promise.all([
    MoravelApi.start(certificates),
    KickFake.start(certificates),
    FakeServer.start(certificates),
  ]);
  const folder = join(root, "world");
  mkdirSync(folder);
  const said: string[] = [];
  const context: WorldContext = {
    folder,
    certificates,
    api,
    kick,
    cdn,
    spawn: (name, command, args, pipes = {}) => start(name, command, args, pipes),
    say: (line) => said.push(line),
  };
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
    await Promise.all(children.reverse().map((child) => child.stop()));
    await Promise.all([api.close(), kick.server.close(), cdn.close()]);
    rmSync(root, { recursive: true, force: true });
  };
  return { context, said, env, send, stop };
}
