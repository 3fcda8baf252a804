import { waitFor } from "../fakes/server/processes";
import type { Rect } from "./screen";
import type { Session } from "./webdriver";
import type { XWindow } from "./x11";

// Waits until `script` (a function body) returns a truthy value in the page, and gives that value.
export function pageValue<T>(session: Session, what: string, script: string, ...args: unknown[]): Promise<T> {
  return waitFor(async () => (await session.execute<T>(script, ...args)) || undefined, 10_000, what);
}

// The element's box once it has stopped moving: the same two frames apart, with no finite animation of
// the page running, since a popup is placed after it appears and then animates in.
export function rectOf(session: Session, selector: string): Promise<Rect> {
  return waitFor(
    async () =>
      (await session.executeAsync<Rect | null>(
        `const [selector, done] = arguments;
         const box = () => {
           const e = document.querySelector(selector);
           if (!e) return null;
           const r = e.getBoundingClientRect();
           return { x: r.x, y: r.y, width: r.width, height: r.height };
         };
         const before = box();
         requestAnimationFrame(() => requestAnimationFrame(() => {
           const after = box();
           const moving = document.getAnimations().some(
             (a) => a.playState === "running" && a.effect?.getTiming().iterations !== Infinity,
           );
           done(before && after && !moving && JSON.stringify(before) === JSON.stringify(after) ? after : null);
         }));`,
        selector,
      )) ?? undefined,
    10_000,
    `${selector} at rest`,
  );
}

// The middle of a box, in whole pixels as the X server takes them.
export const centreOf = (rect: Rect) => ({
  x: Math.round(rect.x + rect.width / 2),
  y: Math.round(rect.y + rect.height / 2),
});

// A real click (through the X server) on the middle of the element.
export async function clickOn(session: Session, main: XWindow, selector: string): Promise<void> {
  const { x, y } = centreOf(await rectOf(session, selector));
  await main.click(x, y);
}

// Moves to a signed-in page the way the sidebar does, without loading the document again, and waits for
// `ready` (a selector) to show: route modules load when first entered.
export async function openPage(session: Session, path: string, ready: string): Promise<void> {
  await session.execute("document.querySelector(`a[href='${arguments[0]}']`).click()", path);
  await pageValue(
    session,
    path,
    "return location.pathname === arguments[0] && !!document.querySelector(arguments[1])",
    path,
    ready,
  );
}

export const textOf = (session: Session, selector: string) =>
  session.execute<string>("return document.querySelector(arguments[0])?.textContent ?? ''", selector);

// Once fonts and images have been drawn and nothing is animating, so a screenshot shows the page at rest.
// A change that starts a transition starts it at the next frame: the two frames waited for first let it.
export async function atRest(session: Session): Promise<true> {
  await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done))");
  return pageValue(
    session,
    "the page at rest",
    `return document.fonts.status === "loaded" &&
       [...document.images].every((image) => image.complete) &&
       document.getAnimations().every((animation) => animation.playState !== "running" || animation.effect?.getTiming().iterations === Infinity);`,
  );
}

export type Theme = "dark" | "light";

// The web UI in `theme`, switched with Ctrl+Shift+T as a user does when it is in the other one.
export async function useTheme(session: Session, main: XWindow, theme: Theme): Promise<void> {
  const dark = () => session.execute<boolean>("return document.documentElement.classList.contains('dark')");
  if ((await dark()) === (theme === "dark")) return;
  await main.activate();
  await main.key("ctrl+shift+t");
  await pageValue(
    session,
    `the ${theme} theme`,
    "return document.documentElement.classList.contains('dark') === arguments[0]",
    theme === "dark",
  );
}
