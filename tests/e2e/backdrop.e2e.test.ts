import { execFile } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { beforeAll, describe, expect, it } from "vitest";
import { atRest, openPage, pageValue, useTheme } from "../../driver/page";
import { screenShowing, textContrast, textRuns } from "../../driver/screen";
import { signedInForFile } from "../../driver/signed_in";
import { XWindow } from "../../driver/x11";
import type { Desktop } from "../../fakes/desktop/desktop";
import { BLUR_COMPOSITOR } from "../../fakes/desktop/programs";
import { waitFor } from "../../fakes/server/processes";
import { programForFile } from "./program";

const run = promisify(execFile);

// The user's GTK preference, as GTK reads it where no settings daemon runs.
function preferGtkTheme(desktop: Desktop, dark: boolean): void {
  const folder = join(desktop.folders.config, "gtk-3.0");
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, "settings.ini"),
    `[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=${dark ? 1 : 0}\n`,
  );
}

// No compositor runs on the e2e desktop, so nothing blurs behind the window: the backdrop must be the
// theme's solid colour for the page's text to be read, whatever GTK theme the user prefers.
describe.each([
  { gtk: "light", dark: false },
  { gtk: "dark", dark: true },
])("the backdrop without a compositor, with a $gtk GTK theme preferred", ({ dark }) => {
  const signedIn = signedInForFile(() => ({
    windowManager: true,
    beforeStart: (desktop) => preferGtkTheme(desktop, dark),
  }));
  const session = () => signedIn().program.session;
  let main: XWindow;

  beforeAll(async () => {
    main = await XWindow.find(signedIn().program.desktop, "Sablo");
    await pageValue(session(), "the sidebar", "return !!document.querySelector('[data-variant=inset] a')");
  });

  it.each([
    { theme: "dark", page: "Home", path: "/app", ready: "#NowPlaying" },
    { theme: "dark", page: "Settings", path: "/app/settings", ready: ".mv-input" },
    { theme: "light", page: "Home", path: "/app", ready: "#NowPlaying" },
    { theme: "light", page: "Settings", path: "/app/settings", ready: ".mv-input" },
  ] as const)(
    "gives the sidebar's text at least 4.5:1 on screen, $page page, $theme theme",
    async ({ theme, path, ready }) => {
      await useTheme(session(), main, theme);
      await openPage(session(), path, ready);
      await atRest(session());
      const texts = await textRuns(session(), "[data-variant=inset]");
      expect(texts.length).toBeGreaterThan(3);
      const origin = await main.pageOrigin(session());
      const screen = await screenShowing(signedIn().program.desktop, session(), texts, origin);
      const measured = texts.map((run) => {
        const onScreen = { x: run.x + origin.x, y: run.y + origin.y, width: run.width, height: run.height };
        const { ratio, text: ink, background } = textContrast(screen, onScreen);
        return { text: run.text, ratio: Math.round(ratio * 10) / 10, ink, background };
      });
      console.log(
        `${theme}, ${path}: ${measured.map((m) => `${m.text} ${m.ratio} (${m.ink} on ${m.background})`).join("; ")}`,
      );
      expect(measured.filter((m) => m.ratio < 4.5)).toEqual([]);
    },
  );
});

describe("the backdrop where the compositor blurs", () => {
  const program = programForFile(() => ({ windowManager: true }));

  it("asks for the blur behind the translucent tint while the compositor offers it, and no more once it stops", async () => {
    const { desktop } = program();
    const main = await XWindow.find(desktop, "Sablo");
    const blurAsked = async () => {
      const { stdout } = await run("xprop", ["-id", main.id, "_KDE_NET_WM_BLUR_BEHIND_REGION"], { env: desktop.env });
      return stdout.includes("(CARDINAL)");
    };
    const until = (asked: boolean) =>
      waitFor(async () => ((await blurAsked()) === asked ? true : undefined), 10_000, `blur asked: ${asked}`);
    // Started without a compositor, the window shows the solid colour and asks for nothing.
    expect(await blurAsked()).toBe(false);

    const compositor = desktop.spawn("compositor", BLUR_COMPOSITOR, []);
    await waitFor(() => (desktop.readLog("compositor").includes("ready") ? true : undefined), 10_000, "the compositor");
    await until(true);

    await compositor.stop();
    await until(false);
  });
});
