import { afterEach, describe, expect, it } from "vitest";
import { SABLO } from "../../driver/harness";
import { Desktop } from "../../fakes/desktop/desktop";
import { SystemBrowser } from "../../fakes/desktop/system_browser";
import { waitFor } from "../../fakes/server/processes";

const SECRETS_LINE = /^no Secret Service answers on the session bus \(.*org\.freedesktop\.secrets.*\): signing in/;
const BROWSER_LINE = /^no default web browser is set/;

// What signing in needs and a desktop may lack, told once at start-up on standard error. The Debian
// packages the tests install bring no web browser, so a desktop has one only when a test installs it. The
// start-up check writes its lines together, so the lines that must be missing are known to be once one
// line that must be there came.
describe("the platform needs, said at start-up", () => {
  let desktop: Desktop | undefined;
  afterEach(async () => {
    await desktop?.stop();
    desktop = undefined;
  });

  it.each([
    {
      name: "neither a Secret Service nor a browser",
      secrets: "none",
      browser: false,
      lines: [SECRETS_LINE, BROWSER_LINE],
    },
    { name: "a browser but no Secret Service", secrets: "none", browser: true, lines: [SECRETS_LINE] },
    { name: "a Secret Service but no browser", secrets: "keyring", browser: false, lines: [BROWSER_LINE] },
  ] as const)("on a desktop with $name", async ({ secrets, browser, lines }) => {
    desktop = await Desktop.start({ secrets });
    if (browser) SystemBrowser.install(desktop.folders);
    desktop.spawn("sablo", SABLO, []);
    const log = () => desktop!.readLog("sablo").split("\n");
    await waitFor(
      () => (lines.every((line) => log().some((l) => line.test(l))) ? true : undefined),
      20_000,
      "the lines",
    );
    for (const line of [SECRETS_LINE, BROWSER_LINE]) {
      expect(
        log().filter((l) => line.test(l)),
        String(line),
      ).toHaveLength(lines.includes(line) ? 1 : 0);
    }
  });
});
