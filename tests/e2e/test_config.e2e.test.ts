import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { type Certificates, makeCertificates } from "../fakes/certificates";
import { FakeServer } from "../fakes/fake_server";
import { programForFile } from "./program";

const FAKE_HOST = "api.mv.localhost";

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
