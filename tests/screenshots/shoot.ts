// What `make screenshots` shares: one picture of the program's window as the user sees it, read from the
// screen (the page over the window's backdrop), in each theme.
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { PNG } from "pngjs";
import type { Launched } from "../../driver/harness";
import { atRest, type Theme, useTheme } from "../../driver/page";
import { screenShowing, textRuns } from "../../driver/screen";
import { XWindow } from "../../driver/x11";

export const SCREENSHOTS = resolve(import.meta.dirname, "../../build/screenshots");
export const THEMES: Theme[] = ["dark", "light"];

// The window, its edges included, once the screen shows the page at rest, as `<name>.png`.
export async function shoot(launched: Launched, name: string): Promise<void> {
  const { session, desktop } = launched;
  await atRest(session);
  const main = await XWindow.find(desktop, "Sablo");
  // Small text has few pixels of its full colour: most runs showing is the page's frame on the screen.
  const screen = await screenShowing(desktop, session, await textRuns(session), await main.pageOrigin(session), {
    share: 0.8,
  });
  const { x, y, width, height } = await main.geometry();
  const picture = new PNG({ width, height });
  PNG.bitblt(screen, picture, x, y, width, height, 0, 0);
  mkdirSync(SCREENSHOTS, { recursive: true });
  writeFileSync(join(SCREENSHOTS, `${name}.png`), PNG.sync.write(picture));
}

// `<name>-dark.png` and `<name>-light.png`: the page in each theme, switched as a user switches it.
export async function shootBothThemes(launched: Launched, name: string): Promise<void> {
  const main = await XWindow.find(launched.desktop, "Sablo");
  for (const theme of THEMES) {
    await useTheme(launched.session, main, theme);
    await shoot(launched, `${name}-${theme}`);
  }
}
