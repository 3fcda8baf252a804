import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { appDataFolder } from "../../driver/harness";
import { storedToken } from "../../driver/keyring";
import { openPage, pageValue } from "../../driver/page";
import { signedInForFile, signedInProgram, waitForPath } from "../../driver/signed_in";
import type { Session } from "../../driver/webdriver";
import { XWindow } from "../../driver/x11";
import { waitFor } from "../../fakes/server/processes";

const AUTOSTART_ENTRY = "autostart/app.moravel.companion.desktop";

const sidebarState = (session: Session) =>
  session.execute<string>("return document.querySelector('[data-variant=inset]')?.dataset.state");
const untilSidebar = (session: Session, state: string) =>
  pageValue(
    session,
    `the sidebar ${state}`,
    "return document.querySelector('[data-variant=inset]')?.dataset.state === arguments[0]",
    state,
  );

// The settings as "settings.json" holds them, unwrapped from the persisted envelope.
function storedSettings(dataFolder: string): Record<string, { value?: unknown; sidebarOpen?: unknown }> | undefined {
  try {
    return JSON.parse(JSON.parse(JSON.parse(readFileSync(join(dataFolder, "settings.json"), "utf8")).storage).json)
      .state;
  } catch {
    return undefined;
  }
}

// A click on the Settings page's control in the row titled `title` (a switch, or the radio of `choice`).
async function setSetting(session: Session, title: string, choice?: string) {
  await openPage(session, "/app/settings", "[role=switch]");
  await session.execute(
    `const row = [...document.querySelectorAll("p")].find((p) => p.textContent === arguments[0]).closest("div").parentElement;
     (arguments[1] ? row.querySelector("#" + arguments[1]) : row.querySelector("[role=switch]")).click();`,
    title,
    choice,
  );
}

describe("app layout in the running program", () => {
  const signedIn = signedInForFile(() => ({
    windowManager: true,
    // An entry that an earlier run left while autostart was on; the setting now says off.
    beforeStart: (desktop) => {
      mkdirSync(join(desktop.folders.config, "autostart"), { recursive: true });
      writeFileSync(
        join(desktop.folders.config, AUTOSTART_ENTRY),
        "[Desktop Entry]\nType=Application\nExec=/old/sablo\n",
      );
    },
  }));
  const session = () => signedIn().program.session;
  const entryExists = () => existsSync(join(signedIn().program.desktop.folders.config, AUTOSTART_ENTRY));
  const untilEntry = (present: boolean) =>
    waitFor(
      () => (entryExists() === present ? true : undefined),
      10_000,
      `the autostart entry ${present ? "written" : "removed"}`,
    );

  it("removes an old autostart entry at sign-in, and the setting writes and removes it", async () => {
    await untilEntry(false);
    await setSetting(session(), "Auto Start");
    await untilEntry(true);
    await setSetting(session(), "Auto Start");
    await untilEntry(false);
  });

  it("checks for updates on the stable channel, then at once on nightly", async () => {
    const { updates } = signedIn();
    expect(updates.branches[0]).toBe("stable");
    const before = updates.branches.length;
    await setSetting(session(), "Update channel", "updates-nightly");
    await waitFor(() => (updates.branches.length > before ? true : undefined), 10_000, "a check after the change");
    expect(updates.branches.slice(before)).toEqual(["nightly"]);
  });

  it("collapses the sidebar with Ctrl+S, and it stays collapsed after a restart", async () => {
    const main = await XWindow.find(signedIn().program.desktop, "Sablo");
    await untilSidebar(session(), "expanded");
    await main.activate();
    await main.key("ctrl+s");
    await untilSidebar(session(), "collapsed");
    const folder = appDataFolder(signedIn().program.desktop);
    await waitFor(
      () => (storedSettings(folder)?.internal?.sidebarOpen === false ? true : undefined),
      10_000,
      "the stored sidebar state",
    );
    const again = await signedInProgram({
      storeFiles: { "settings.json": readFileSync(join(folder, "settings.json"), "utf8") },
    });
    try {
      await pageValue(again.program.session, "the sidebar", "return !!document.querySelector('[data-variant=inset]')");
      expect(await sidebarState(again.program.session)).toBe("collapsed");
    } finally {
      await again.stop();
    }
  });

  it("keeps the user signed in after a refused logout, and signs out after an accepted one", async () => {
    const { api, program, token } = signedIn();
    const main = await XWindow.find(program.desktop, "Sablo");
    const logOut = async () => {
      // The menu opens from the keyboard as from the pointer.
      await pageValue(
        session(),
        "the user menu's trigger",
        "const trigger = document.querySelector('[aria-haspopup=menu]'); trigger?.focus(); return !!trigger",
      );
      await main.activate();
      await main.key("Return");
      await pageValue(
        session(),
        "the user menu",
        "return [...document.querySelectorAll('[role=menuitem]')].some((item) => item.textContent === 'Log out')",
      );
      await session().execute(
        "[...document.querySelectorAll('[role=menuitem]')].find((item) => item.textContent === 'Log out').click()",
      );
    };
    const logouts = () => api.server.requests.filter((r) => r.path === "/api/v2/app/auth/logout").length;
    api.logoutStatus = 500;
    // A second refused logout, made from the signed-in menu, shows that the first one's answer left it there.
    for (const count of [1, 2]) {
      await logOut();
      await waitFor(() => (logouts() === count ? true : undefined), 10_000, `logout request ${count}`);
    }
    expect(await session().execute("return location.pathname")).toMatch(/^\/app/);
    expect(await storedToken(program.desktop)).toBe(token);

    api.logoutStatus = 200;
    await logOut();
    // Through "/splash/loader", the boot stages run again up to the sign-in button.
    await waitForPath(program, "/splash/auth");
    await pageValue(
      session(),
      "the sign-in button",
      "return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Sign in with Moravel'))",
    );
    expect(await storedToken(program.desktop)).toBeNull();
  });
});
