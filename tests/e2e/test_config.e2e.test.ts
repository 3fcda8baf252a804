import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { type Certificates, makeCertificates } from "../fakes/certificates";
import { FakeServer } from "../fakes/fake_server";
import { writeTestConfig } from "../fakes/test_config";
import { sabloBuilt } from "./harness";
import { programForFile } from "./program";

const FAKE_HOST = "api.mv.localhost";

// The seam every later test stands on: the configured addresses reach the page, and the web view takes the
// fakes' certificate for the configured hosts and for no other name that the certificate carries.
describe.skipIf(!sabloBuilt)("test configuration", () => {
  let dir: string;
  let certificates: Certificates;
  let fake: FakeServer;
  const program = programForFile(async () => {
    dir = mkdtempSync(join(tmpdir(), "sablo-config-"));
    certificates = makeCertificates(dir, [FAKE_HOST]);
    fake = await FakeServer.start(certificates);
    fake.route("GET", "/hello", { body: "hello", headers: { "access-control-allow-origin": "*" } });
    return { testConfig: writeTestConfig(dir, { moravel_api: fake.origin(FAKE_HOST) }, certificates) };
  });
  afterAll(async () => {
    await fake?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("hands the configured service addresses to the page", async () => {
    expect(await program().session.execute("return window.__SABLO__.services")).toMatchObject({ moravel_api: fake.origin(FAKE_HOST) });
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
