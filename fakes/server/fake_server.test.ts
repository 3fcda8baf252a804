import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type ClientOptions, WebSocket } from "ws";
import { type Certificates, makeCertificates } from "./certificates";
import { FakeServer } from "./fake_server";

const HOST = "api.mv.localhost";
let dir: string;
let certificates: Certificates;
let fake: FakeServer;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "sablo-fakes-"));
  certificates = makeCertificates(dir, [HOST]);
  fake = await FakeServer.start(certificates);
});

afterAll(async () => {
  await fake?.close();
  rmSync(dir, { recursive: true, force: true });
});

// A real TLS client that connects to loopback while naming `servername`, as the program does for a fake host.
function get(path: string, servername: string, trustTestCa = true): Promise<{ status: number; body: string }> {
  return new Promise((resolve, reject) => {
    const ca = trustTestCa ? readFileSync(certificates.caFile) : undefined;
    const req = request({ host: "127.0.0.1", port: fake.port, path, servername, ca, timeout: 5000 }, (res) => {
      let body = "";
      res.on("data", (chunk) => (body += chunk));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, body }));
    });
    req
      .on("error", reject)
      .on("timeout", () => req.destroy(new Error("timeout")))
      .end();
  });
}

describe("fakes", () => {
  it.each([
    { name: "the named host with the test CA", servername: HOST, trust: true, error: undefined },
    { name: "another host", servername: "api.moravel.example", trust: true, error: "ERR_TLS_CERT_ALTNAME_INVALID" },
    { name: "a client without the test CA", servername: HOST, trust: false, error: "UNABLE_TO_VERIFY_LEAF_SIGNATURE" },
  ])("TLS verification for $name", async ({ servername, trust, error }) => {
    const result = get("/health", servername, trust);
    if (error) await expect(result).rejects.toMatchObject({ code: error });
    else expect((await result).status).toBe(404);
  });

  it("answers scripted routes, records requests and refuses unrouted paths", async () => {
    fake
      .route("GET", "/api/v1/health", { body: { ok: true } })
      .route("GET", "/echo", (req) => ({ status: 201, body: req.path }));
    expect(await get("/api/v1/health?x=1", HOST)).toEqual({ status: 200, body: '{"ok":true}' });
    expect(await get("/echo?q=a%20b", HOST)).toEqual({ status: 201, body: "/echo?q=a%20b" });
    expect((await get("/nothing", HOST)).status).toBe(404);
    expect(fake.requests.map((r) => r.path).slice(-3)).toEqual(["/api/v1/health?x=1", "/echo?q=a%20b", "/nothing"]);
  });

  it("keeps only the latest requests when told how many", async () => {
    fake.keepRequests = 2;
    try {
      for (const path of ["/one", "/two", "/three"]) await get(path, HOST);
      expect(fake.requests.map((r) => r.path)).toEqual(["/two", "/three"]);
    } finally {
      fake.keepRequests = Infinity;
    }
  });

  it('matches ":name" segments, prefers literal routes, and can delay or drop an answer, telling which went out', async () => {
    fake
      .route("GET", "/channels/:slug/videos", (req) => ({ body: req.params }))
      .route("GET", "/channels/top/videos", { body: "literal" })
      .route("GET", "/slow", { delayMs: 50, body: "late" })
      .route("GET", "/gone", { drop: true });
    expect(await get("/channels/a%2Fb/videos", HOST)).toEqual({ status: 200, body: '{"slug":"a/b"}' });
    expect(await get("/channels/top/videos", HOST)).toEqual({ status: 200, body: "literal" });
    expect((await get("/channels/a/b/videos", HOST)).status).toBe(404);
    const started = Date.now();
    const slow = get("/slow", HOST);
    await fake.changes.until(() => fake.requests.at(-1)?.path === "/slow");
    const slowRequest = fake.requests.at(-1)!;
    expect(fake.answered.has(slowRequest)).toBe(false);
    expect((await slow).body).toBe("late");
    expect(Date.now() - started).toBeGreaterThanOrEqual(45);
    expect(fake.answered.has(slowRequest)).toBe(true);
    await expect(get("/gone", HOST)).rejects.toMatchObject({ code: "ECONNRESET" });
    expect(fake.answered.has(fake.requests.at(-1)!)).toBe(false);
  });

  it("refuses connections on its port while down and answers there again once listening", async () => {
    fake.route("GET", "/up", { body: "up" });
    const port = fake.port;
    await fake.stopListening();
    await expect(get("/up", HOST)).rejects.toMatchObject({ code: "ECONNREFUSED" });
    await fake.listenAgain();
    expect(fake.port).toBe(port);
    expect(await get("/up", HOST)).toEqual({ status: 200, body: "up" });
  });

  it("runs WebSocket endpoints over TLS on the same port", async () => {
    fake.websocket("/ws", (socket) => socket.on("message", (data) => socket.send(`echo ${String(data)}`)));
    // ws hands `servername` on to TLS; its types only leave it out.
    const options = { ca: readFileSync(certificates.caFile), servername: HOST } as ClientOptions;
    const client = new WebSocket(`wss://127.0.0.1:${fake.port}/ws`, options);
    const reply = await new Promise<string>((resolve, reject) => {
      client.on("open", () => client.send("hi"));
      client.on("message", (data) => resolve(String(data)));
      client.on("error", reject);
    });
    client.close();
    expect(reply).toBe("echo hi");
  });
});
