import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { SABLO, sabloProcesses } from "../../driver/harness";
import { storedToken } from "../../driver/keyring";
import { type Fakes, startFakes, stopFakes, waitForPath } from "../../driver/signed_in";
import type { Session } from "../../driver/webdriver";
import { SystemBrowser } from "../../fakes/desktop/system_browser";
import { FILES_HOST } from "../../fakes/moravel/api";
import { waitFor } from "../../fakes/server/processes";
import { signInButtonShown, waitForHeading, waitForSignInButton } from "./boot_page";
import { programForFile } from "./program";

const requestsTo = (fakes: Fakes, path: string, from = 0) =>
  fakes.api.server.requests.slice(from).filter((request) => new URL(request.path, "http://fake").pathname === path);

// Every regular file below `folder`, as bytes.
function* filesBelow(folder: string): Generator<[string, Buffer]> {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* filesBelow(path);
    else if (entry.isFile() && statSync(path).size < 64 * 1024 * 1024) yield [path, readFileSync(path)];
  }
}

// The whole road of a user: the program starts while the API is down, signs in through the browser and
// the deep link, and starts again signed in. One desktop with an unlocked keyring for the whole file.
describe("boot and sign-in", () => {
  let fakes: Fakes;
  let browser: SystemBrowser;
  let session: Session;
  const program = programForFile(async () => {
    fakes = await startFakes();
    await fakes.api.server.stopListening();
    return {
      secrets: "keyring",
      certificates: fakes.certificates,
      services: { moravel_api: fakes.api.origin(), updater_endpoint: fakes.updates.endpoint },
      beforeStart: (desktop) => {
        browser = SystemBrowser.install(desktop.folders, {
          codeAddress: `${fakes.api.origin()}/__control/code`,
          caFile: fakes.certificates.caFile,
        });
      },
    };
  });
  afterAll(async () => {
    await session?.delete().catch(() => {});
    if (fakes) await stopFakes(fakes);
  });

  it("waits while the API refuses or is unhealthy, then goes on by itself through the update check", async () => {
    session = program().session;
    await waitForHeading(session, "Health check failed... retrying");
    fakes.api.health = { body: { db: true, redis: false } };
    const asked = requestsTo(fakes, "/api/v1/global/health").length;
    await fakes.api.server.listenAgain();
    // The retry after an unhealthy answer shows that the page read that answer and stayed.
    await waitFor(
      () => (requestsTo(fakes, "/api/v1/global/health").length >= asked + 2 ? true : undefined),
      30_000,
      "an unhealthy answer and the retry",
    );
    expect(await signInButtonShown(session)).toBe(false);
    fakes.api.health = { body: { db: true, redis: true } };
    await waitForSignInButton(session);
    expect(fakes.updates.branches).toEqual(["stable"]);
    expect(
      requestsTo(fakes, "/api/v1/global/health").every((request) => request.headers.authorization === undefined),
    ).toBe(true);
  });

  it("signs in through the browser and the deep link, and takes the rotated token", async () => {
    const { api } = fakes;
    api.rotate((request) => request.path === "/api/v2/app/me" && api.authorized(request));
    await session.execute(
      "[...document.querySelectorAll('main button')].find((b) => b.textContent.includes('Sign in with Moravel')).click()",
    );
    await waitForPath(program(), "/app");
    expect(browser.opened()).toEqual([expect.stringMatching(/^https:\/\/[^/]+\/sign-in\/app$/)]);
    expect(api.exchanges).toEqual([{ code: api.codes[0], authorization: undefined }]);
    const [issued, rotated] = api.tokens;
    expect(requestsTo(fakes, "/api/v2/app/me").at(-1)?.headers.authorization).toBe(`Bearer ${issued}`);
    await waitFor(
      async () => ((await storedToken(program().desktop)) === rotated ? true : undefined),
      10_000,
      "the rotated token stored",
    );
  });

  it("starts again signed in with the rotated token, without the button or another exchange", async () => {
    const { desktop, driver } = program();
    const from = fakes.api.server.requests.length;
    for (const pid of sabloProcesses(desktop)) process.kill(pid, "SIGTERM");
    await waitFor(() => (sabloProcesses(desktop).length === 0 ? true : undefined), 10_000, "the program to end");
    await session.delete().catch(() => {});
    session = await driver.newSession({ binary: SABLO, args: ["--automation"] });
    let buttonSeen = false;
    await waitFor(
      async () => {
        buttonSeen ||= await signInButtonShown(session);
        return (await session.execute<string>("return location.pathname")) === "/app" ? true : undefined;
      },
      30_000,
      "the page at /app",
    );
    expect(buttonSeen).toBe(false);
    expect(requestsTo(fakes, "/api/v2/app/me", from).map((request) => request.headers.authorization)).toEqual([
      `Bearer ${fakes.api.tokens[1]}`,
    ]);
    expect(
      requestsTo(fakes, "/api/v1/global/health", from).every((request) => request.headers.authorization === undefined),
    ).toBe(true);
    expect(requestsTo(fakes, "/api/v2/app/auth/validate", from)).toEqual([]);
  });

  it("never carries the page's Authorization past a redirect to another host", async () => {
    const got = await session.executeAsync<{ url?: string; status?: number; error?: string }>(
      `const [url, done] = arguments;
       const b = window.__SABLO__;
       b.invoke("plugin:http|fetch", { clientConfig: { method: "GET", url, headers: [["Authorization", "Bearer page-credential"]], data: null } })
         .then((rid) => b.invoke("plugin:http|fetch_send", { rid }))
         .then((head) => done({ url: head.url, status: head.status }), (error) => done({ error: String(error) }));`,
      `${fakes.api.origin()}/api/v1/test/redirect`,
    );
    expect(got).toEqual({ url: `${fakes.api.origin(FILES_HOST)}/landing`, status: 200 });
    const [first] = requestsTo(fakes, "/api/v1/test/redirect");
    expect(first?.headers.authorization).toBe("Bearer page-credential");
    const [landing] = requestsTo(fakes, "/landing");
    expect(landing?.headers.host).toBe(`${FILES_HOST}:${fakes.api.server.port}`);
    expect(landing?.headers.authorization).toBeUndefined();
  });

  it("leaves no token or code it was handed in a file, an output, a console line or the page", async () => {
    const { desktop } = program();
    const secrets = [...fakes.api.tokens, ...fakes.api.codes];
    expect(secrets.length).toBeGreaterThanOrEqual(3);
    const holding = (text: Buffer | string) => secrets.filter((secret) => text.includes(secret));
    const found: string[] = [];
    for (const folder of [desktop.folders.home, desktop.folders.runtime, desktop.folders.logs]) {
      for (const [path, bytes] of filesBelow(folder)) if (holding(bytes).length) found.push(path);
    }
    const page = await session.execute<string>(
      "return document.documentElement.outerHTML + JSON.stringify(localStorage) + JSON.stringify(sessionStorage)",
    );
    if (holding(page).length) found.push("the page");
    expect(found).toEqual([]);
  });
});
