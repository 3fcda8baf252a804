import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { SABLO, sabloProcesses, VERSION } from "../../driver/harness";
import { clickOn, rectOf } from "../../driver/page";
import type { Session } from "../../driver/webdriver";
import { XWindow } from "../../driver/x11";
import { TRAY_HOST } from "../../fakes/desktop/programs";
import { waitFor } from "../../fakes/server/processes";
import { programForFile } from "./program";

const TITLE_BAR = "[data-drag-region]";

type Theme = "dark" | "light";

const pageUntil = (session: Session, what: string, script: string, ...args: unknown[]) =>
  waitFor(async () => ((await session.execute<boolean>(script, ...args)) ? true : undefined), 10_000, what);

const themeOf = async (session: Session): Promise<Theme> =>
  (await session.execute<boolean>("return document.documentElement.classList.contains('dark')")) ? "dark" : "light";

const waitForTheme = (session: Session, theme: Theme) =>
  pageUntil(
    session,
    `the ${theme} theme`,
    "return document.documentElement.classList.contains('dark') === arguments[0]",
    theme === "dark",
  );

// Ctrl+Shift+T as a user types it, on the focused window.
async function switchTheme(session: Session, main: XWindow): Promise<Theme> {
  const to: Theme = (await themeOf(session)) === "dark" ? "light" : "dark";
  await main.activate();
  await main.key("ctrl+shift+t");
  await waitForTheme(session, to);
  // Controls fade to their new colours.
  await pageUntil(
    session,
    "the colour transitions",
    "return document.getAnimations().every((a) => !(a instanceof CSSTransition))",
  );
  return to;
}

describe("web UI in the running program", () => {
  // A window manager, so that minimize, maximize, moves and focus are answered, and a tray to close to.
  const program = programForFile(() => ({
    windowManager: true,
    beforeStart: (desktop) => void desktop.spawn("tray-host", TRAY_HOST, []),
  }));
  let main: XWindow;

  const session = () => program().session;
  const until = (what: string, script: string, ...args: unknown[]) => pageUntil(session(), what, script, ...args);
  const clickElement = (selector: string) => clickOn(session(), main, selector);
  // A point of the title bar that no child covers: between the version text and the buttons.
  const bareTitleBarPoint = async () => {
    const point = await session().execute<{ x: number; y: number; bare: boolean }>(
      `const bar = document.querySelector(arguments[0]).getBoundingClientRect();
       const x = Math.round(bar.x + bar.width / 2), y = Math.round(bar.y + bar.height / 2);
       return { x, y, bare: document.elementFromPoint(x, y)?.hasAttribute("data-drag-region") ?? false };`,
      TITLE_BAR,
    );
    expect(point.bare).toBe(true);
    return point;
  };
  const visibility = (state: string) =>
    until(`main ${state}`, "return document.visibilityState === arguments[0]", state);

  beforeAll(async () => {
    main = await XWindow.find(program().desktop, "Sablo");
  });

  it("shows the shell's version in the title bar", async () => {
    await until(
      "the version",
      "return document.querySelector(arguments[0] + ' span')?.textContent === arguments[1]",
      TITLE_BAR,
      VERSION,
    );
  });

  it("minimizes, toggles maximized and hides the window from the title-bar buttons; the program lives on", async () => {
    const { desktop } = program();
    await clickElement('[aria-label="Minimize"]');
    await main.waitForState("HIDDEN", true);
    await main.activate();
    await main.waitForState("HIDDEN", false);

    await clickElement('[aria-label="Maximize"]');
    await main.waitForState("MAXIMIZED_HORZ", true);
    await clickElement('[aria-label="Maximize"]');
    await main.waitForState("MAXIMIZED_HORZ", false);

    const before = sabloProcesses(desktop);
    expect(before).toHaveLength(1);
    await waitFor(
      () => (desktop.readLog("tray-host").includes("asked: host true") ? true : undefined),
      10_000,
      "the tray",
    );
    await clickElement('[aria-label="Close"]');
    await visibility("hidden");
    expect(sabloProcesses(desktop)).toEqual(before);
    // A second launch shows the hidden window again and ends.
    const second = desktop.spawn("second-launch", SABLO, []);
    await waitFor(() => (second.running ? undefined : true), 20_000, "the second launch to end");
    expect(second.process.exitCode).toBe(0);
    await visibility("visible");
  });

  it("moves the window with the pointer held on the bare title bar and ends the move on release", async () => {
    await main.activate();
    const start = await main.position();
    const bare = await bareTitleBarPoint();
    await main.pointTo(bare.x, bare.y);
    await main.press();
    // The page asks for the move at the first motion with the button held; from then on the window
    // manager moves the window with the pointer.
    await waitFor(
      async () => {
        await main.movePointerBy(4, 3);
        const now = await main.position();
        return now.x !== start.x ? true : undefined;
      },
      5000,
      "the move to start",
    );
    for (let step = 0; step < 10; step++) await main.movePointerBy(15, 12);
    await main.release();
    // Read once the window manager has caught up with the last motion.
    let last = { x: Number.NaN, y: Number.NaN };
    const moved = await waitFor(
      async () => {
        const now = await main.position();
        const settled = now.x === last.x && now.y === last.y;
        last = now;
        return settled ? now : undefined;
      },
      5000,
      "the window to come to rest",
    );
    expect(moved.x - start.x).toBeGreaterThanOrEqual(150);
    expect(moved.y - start.y).toBeGreaterThanOrEqual(120);
    // The bar stayed under the pointer all the way.
    const pointer = await main.pointer();
    expect(pointer.y - moved.y).toBeGreaterThanOrEqual(0);
    expect(pointer.y - moved.y).toBeLessThan((await rectOf(session(), TITLE_BAR)).height);

    await main.movePointerBy(40, 40);
    expect(await main.position()).toEqual(moved);
  });

  it("toggles maximized on a double press of the bare title bar", async () => {
    const bare = await bareTitleBarPoint();
    await main.click(bare.x, bare.y, 2);
    await main.waitForState("MAXIMIZED_HORZ", true);
    const again = await bareTitleBarPoint();
    await main.click(again.x, again.y, 2);
    await main.waitForState("MAXIMIZED_HORZ", false);
  });

  it("shows the error screen under the title bar for a path without a route", async () => {
    await session().navigateTo("sablo://localhost/nowhere");
    await until("the error screen", "return document.querySelector('h1')?.textContent === 'Error'");
    const texts = await session().execute<string[]>(
      `const screen = document.querySelector(".splash-backdrop");
       return [screen.querySelector("p").innerText, screen.querySelector("button").textContent, !!document.querySelector(arguments[0])];`,
      TITLE_BAR,
    );
    expect(texts).toEqual([
      "Whoops, something went wrong.\nPress the button below to restart the app.",
      "Restart",
      true,
    ]);
  });

  // Expected values are the theme's own CSS texts, resolved by the page for an element outside the page's
  // rules, so that the comparison is between computed values.
  const foreground = { dark: "223 17% 92%", light: "222.2 47.4% 5%" };
  const both = (value: string) => ({ dark: value, light: value });
  const fg = (alpha?: number) => ({
    dark: `hsl(${foreground.dark}${alpha ? ` / ${alpha}` : ""})`,
    light: `hsl(${foreground.light}${alpha ? ` / ${alpha}` : ""})`,
  });
  const frame = [
    { selector: "html", property: "background-color", ...both("transparent") },
    { selector: "body", property: "color", ...fg() },
    { selector: "body", property: "background-color", ...both("transparent") },
    {
      selector: "body",
      property: "background-image",
      dark: "radial-gradient(100% 100% at 51.91% 100%, rgba(32, 32, 32, 0.5) 0%, rgba(43, 38, 38, 0.5) 100%)",
      light: "radial-gradient(100% 100% at 51.91% 100%, hsla(0, 0%, 80%, 0.3) 0%, hsla(3, 21%, 70%, 0.3) 100%)",
    },
    { selector: `${TITLE_BAR} span`, property: "color", ...fg(0.5) },
    { selector: `${TITLE_BAR} svg path:first-of-type`, property: "fill", ...fg() },
    { selector: `${TITLE_BAR} svg path:last-of-type`, property: "fill", ...both("#E9113C") },
    { selector: '[aria-label="Close"]', property: "border-top-left-radius", ...both("0px") },
    { selector: '[aria-label="Close"]', property: "border-bottom-right-radius", ...both("calc(0.5rem - 2px)") },
    { selector: '[aria-label="Close"]', property: "cursor", ...both("default") },
  ];
  const pages = [
    { name: "start", url: "sablo://localhost/splash/loader", ready: TITLE_BAR, backgrounds: [], checks: frame },
    {
      name: "error",
      url: "sablo://localhost/nowhere",
      ready: ".splash-backdrop button",
      backgrounds: ["/splash-background.png"],
      checks: [
        ...frame,
        {
          selector: ".splash-backdrop button",
          property: "background-color",
          dark: "hsl(350 93% 53%)",
          light: "hsl(0 100% 50%)",
        },
        { selector: ".splash-backdrop button", property: "color", ...both("hsl(210 40% 98%)") },
        { selector: ".splash-backdrop button", property: "cursor", ...both("default") },
        {
          selector: ".splash-backdrop",
          property: "background-image",
          // Stops at 0 % and 100 % are where a two-colour gradient puts them anyway; the built style sheet
          // leaves them out.
          ...both(
            'radial-gradient(100% 100% at 51.91% 100%, rgb(18 18 18 / 0.8), rgb(25 22 22 / 0.8)), url("/splash-background.png")',
          ),
        },
      ],
    },
    {
      name: "settings",
      url: "sablo://localhost/app/settings",
      ready: ".mv-input",
      backgrounds: [],
      checks: [
        ...frame,
        { selector: ".mv-input", property: "cursor", ...both("text") },
        { selector: ".mv-input", property: "border-top-color", ...fg(0.2) },
        { selector: ".mv-input", property: "background-color", ...fg(0.1) },
        { selector: ".mv-input", property: "border-top-left-radius", ...both("calc(0.5rem - 2px)") },
        { selector: "h1", property: "cursor", ...both("default") },
      ],
    },
  ];

  // The font, the images and the style sheets' background images loaded, and a frame drawn with them.
  const painted = (backgrounds: string[]) =>
    session()
      .executeAsync(
        `const [backgrounds, done] = arguments;
       const images = [...document.images, ...backgrounds.map((src) => Object.assign(new Image(), { src }))];
       Promise.all([document.fonts.ready, ...images.map((image) => image.decode())])
         .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))), (error) => done(String(error)));`,
        backgrounds,
      )
      .then((result) => expect(result).toBe(true));
  const computed = (checks: { selector: string; property: string }[], expected: string[]) =>
    session().execute<{ actual: string[]; expected: string[] }>(
      `const [checks, expected] = arguments;
       const probe = document.createElement("div");
       document.body.append(probe);
       const resolved = checks.map(({ property }, i) => {
         probe.style.setProperty(property, expected[i], "important");
         const value = getComputedStyle(probe).getPropertyValue(property);
         probe.style.removeProperty(property);
         return value;
       });
       probe.remove();
       const actual = checks.map(({ selector, property }) => {
         const element = document.querySelector(selector);
         return element ? getComputedStyle(element).getPropertyValue(property) : "(no " + selector + ")";
       });
       return { actual, expected: resolved };`,
      checks,
      expected,
    );

  it.each(pages)(
    "styles the $name page by the theme that Ctrl+Shift+T switches",
    async ({ url, ready, backgrounds, checks }) => {
      await session().navigateTo(url);
      await until(ready, "return !!document.querySelector(arguments[0])", ready);
      await painted(backgrounds);
      for (let round = 0; round < 2; round++) {
        const current: Theme = round === 0 ? await themeOf(session()) : await switchTheme(session(), main);
        const { actual, expected } = await computed(
          checks,
          checks.map((check) => check[current]),
        );
        const label = (values: string[]) =>
          checks.map(({ selector, property }, i) => `${current} ${selector} ${property}: ${values[i]}`);
        expect(label(actual)).toEqual(label(expected));
      }
    },
  );
});

// The theme as "settings.json" in the application data folder holds it, unwrapped from the persisted
// envelope; undefined while there is no such file.
function storedTheme(dataFolder: string): string | undefined {
  let text: string;
  try {
    text = readFileSync(join(dataFolder, "app.moravel.companion", "settings.json"), "utf8");
  } catch {
    return undefined;
  }
  const envelope = JSON.parse(JSON.parse(text).storage);
  return JSON.parse(envelope.json).state.theme.value;
}

describe("the theme across starts", () => {
  const program = programForFile(() => ({ windowManager: true }));

  it("keeps Ctrl+Shift+T's choice in settings.json and starts again in it", async () => {
    const { desktop, driver, session } = program();
    expect(storedTheme(desktop.folders.data)).toBeUndefined();
    expect(await switchTheme(session, await XWindow.find(desktop, "Sablo"))).toBe("light");
    await waitFor(() => (storedTheme(desktop.folders.data) === "light" ? true : undefined), 5000, "the stored theme");

    // Ended as the system ends it; the driver's session goes with it.
    for (const pid of sabloProcesses(desktop)) process.kill(pid, "SIGTERM");
    await waitFor(() => (sabloProcesses(desktop).length === 0 ? true : undefined), 10_000, "the program to end");
    await session.delete().catch(() => {});
    const again = await driver.newSession({ binary: SABLO, args: ["--automation"] });
    try {
      await waitForTheme(again, "light");
      expect(storedTheme(desktop.folders.data)).toBe("light");
    } finally {
      // As the harness ends its own session; the desktop's stop ends what is left.
      await again.delete().catch(() => {});
    }
  });
});
