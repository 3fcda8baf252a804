import { mkdtempSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { type Certificates, makeCertificates } from "../../fakes/server/certificates";
import { FakeServer } from "../../fakes/server/fake_server";
import { programForFile } from "./program";

const FAKE_HOST = "api.mv.localhost";

// How a TCP connection to the port ended: the error's code, or "closed" without one.
function connectionEnd(port: number): Promise<string> {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.on("error", (error: NodeJS.ErrnoException) => resolve(error.code ?? "error"));
    socket.on("close", () => resolve("closed"));
  });
}

// The seam every later test stands on: the configured addresses reach the page, and the web view takes the
// fakes' certificate for the configured hosts and for no other name that the certificate carries.
describe("test configuration", () => {
  let dir: string;
  let certificates: Certificates;
  let fake: FakeServer;
  const program = programForFile(async () => {
    dir = mkdtempSync(join(tmpdir(), "sablo-config-"));
    certificates = makeCertificates(dir, [FAKE_HOST]);
    fake = await FakeServer.start(certificates);
    fake.route("GET", "/hello", { body: "hello", headers: { "access-control-allow-origin": "*" } });
    return { services: { moravel_api: fake.origin(FAKE_HOST) }, certificates };
  });
  afterAll(async () => {
    await fake?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("hands the configured service addresses to the page, every one of them on loopback", async () => {
    const services = await program().session.execute<Record<string, string>>("return window.__SABLO__.services");
    expect(services).toMatchObject({ moravel_api: fake.origin(FAKE_HOST) });
    const addresses = Object.values(services).filter((value) => URL.canParse(value));
    for (const address of addresses) expect(new URL(address).hostname).toMatch(/^127\.0\.0\.1$|\.localhost$/);
  });

  it("points every service it does not fake at one listener that resets each connection as it comes", async () => {
    const services = await program().session.execute<Record<string, string>>("return window.__SABLO__.services");
    const others = Object.entries(services).filter(([name, value]) => name !== "moravel_api" && URL.canParse(value));
    const ports = new Set(others.map(([, address]) => Number(new URL(address).port)));
    expect(ports.size).toBe(1);
    const [port] = ports;
    for (let attempt = 0; attempt < 3; attempt++) expect(await connectionEnd(port!)).toBe("ECONNRESET");
  });

  it.each([
    { host: FAKE_HOST, answer: "hello" },
    { host: "localhost", answer: "refused" },
  ])("the page's own request to $host over TLS: $answer", async ({ host, answer }) => {
    const got = await program().session.executeAsync(
      `const [url, done] = arguments;
       fetch(url).then((response) => response.text()).then(done, () => done("refused"));`,
      `${fake.origin(host)}/hello`,
    );
    expect(got).toBe(answer);
  });
});
