import { describe, expect, it } from "vitest";
import type { Launched } from "../../driver/harness";
import { pageValue } from "../../driver/page";
import { programForFile } from "./program";

type Violation = { directive: string; blocked: string };

// The policy's refusals that the page has been told of since `watchViolations`.
const violations = (program: Launched) => program.session.execute<Violation[]>("return window.__violations");

const watchViolations = (program: Launched) =>
  program.session.execute(
    `window.__violations = [];
     if (window.__watching) return;
     window.__watching = true;
     document.addEventListener("securitypolicyviolation", (event) =>
       window.__violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI }));`,
  );

describe("the policy of the program's own documents", () => {
  const program = programForFile();

  it("lets the build's own scripts run: the first page boots, and nothing was refused on the way", async () => {
    await pageValue(program().session, "the router", "return window.__reactRouterRouteModules?.root !== undefined");
    // The web view tells refusals on its console, which the program writes out under automation.
    expect(program().desktop.readLog("webdriver")).not.toMatch(/Content Security Policy|Refused to/);
  });

  it("runs no script that is put into the page", async () => {
    await watchViolations(program());
    await program().session.execute(
      `const script = document.createElement("script");
       script.textContent = "window.__injected = true";
       document.head.append(script);
       const image = document.createElement("img");
       image.setAttribute("onerror", "window.__injected = true");
       image.src = "data:,not an image";
       document.body.append(image);`,
    );
    const refused = await pageValue<Violation[]>(
      program().session,
      "both refusals",
      "return window.__violations.length >= 2 && window.__violations",
    );
    expect(refused.map((v) => v.directive).sort()).toEqual(["script-src-attr", "script-src-elem"]);
    expect(await program().session.execute("return window.__injected ?? false")).toBe(false);
  });

  it("refuses a connection to a host that is no configured service", async () => {
    await watchViolations(program());
    const failure = await program().session.executeAsync<string>(
      `const done = arguments[0];
       fetch("https://unlisted.mv.localhost/steal").then(() => done("answered"), (error) => done(String(error)));`,
    );
    expect(failure).toMatch(/TypeError/);
    expect(await violations(program())).toEqual([
      { directive: "connect-src", blocked: "https://unlisted.mv.localhost/steal" },
    ]);
  });

  it("goes with every answer of the program's own files, and lets the page connect only where it does itself", async () => {
    const [document, image, services] = await program().session.executeAsync<[string, string, Record<string, string>]>(
      `const done = arguments[0];
       const policy = (path) => fetch(path).then((response) => response.headers.get("content-security-policy"));
       Promise.all([policy("/"), policy("/moravel-logo.svg")]).then(([html, svg]) =>
         done([html, svg, window.__SABLO__.services]));`,
    );
    const connect = (policy: string) => policy.split("; ").find((directive) => directive.startsWith("connect-src "));
    const authority = (address: string) => new URL(address).host;
    // The page's sockets and the two services it reads itself, once each (here several share one address).
    const origins = new Set([
      `wss://${authority(services.moravel_api!)}`,
      services.kick_pusher,
      services.twitch_eventsub,
      services.kick_api,
      services.seventv_api,
    ]);
    expect(connect(document)).toBe(["connect-src 'self'", ...origins].join(" "));
    // An image opened as a document could run its scripts: it has the same policy, without the page's digests.
    expect(image).toBe(document.replace(/ 'sha256-[^']+'/g, ""));
  });
});
