import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { PNG } from "pngjs";
import type { Desktop } from "../fakes/desktop/desktop";
import { waitFor } from "../fakes/server/processes";
import type { Session } from "./webdriver";

const run = promisify(execFile);

export type Rgb = [number, number, number];
export type Rect = { x: number; y: number; width: number; height: number };

// What the desktop shows, read from the X root window: what lies behind a transparent page is there, and
// not in the web view's own screenshot.
export async function captureScreen(desktop: Desktop): Promise<PNG> {
  const { stdout } = await run("import", ["-silent", "-window", "root", "png:-"], {
    env: desktop.env,
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
    timeout: 10_000,
  });
  return PNG.sync.read(stdout);
}

// A run of text on the page: where it is (page pixels) and its colour, as the page computed them; an opaque
// run is drawn in exactly that colour (no translucent colour, no translucent element around it).
export type TextRun = Rect & { text: string; color: Rgb; opaque: boolean };

// Every run of text inside `root` (a selector) that shows.
export const textRuns = (session: Session, root = "body") =>
  session.execute<TextRun[]>(
    `const walker = document.createTreeWalker(document.querySelector(arguments[0]), NodeFilter.SHOW_TEXT);
     const runs = [];
     for (let node = walker.nextNode(); node; node = walker.nextNode()) {
       if (!node.textContent.trim()) continue;
       const element = node.parentElement;
       const channels = getComputedStyle(element).color.match(/[\\d.]+/g).map(Number);
       let opaque = channels.length === 3 || channels[3] === 1;
       for (let e = element; e && opaque; e = e.parentElement) opaque = getComputedStyle(e).opacity === "1";
       const range = document.createRange();
       range.selectNodeContents(node);
       // Hit testing does not tell a run that its box clips away (the labels of a collapsed sidebar).
       const clipped = (x, y) => {
         for (let e = element; e; e = e.parentElement) {
           if (getComputedStyle(e).overflow === "visible") continue;
           const box = e.getBoundingClientRect();
           if (x < box.left || x > box.right || y < box.top || y > box.bottom) return true;
         }
         return false;
       };
       for (const r of range.getClientRects()) {
         const [x, y] = [r.x + r.width / 2, r.y + r.height / 2];
         const shown = document.elementFromPoint(x, y);
         if (r.width > 0 && shown && element.contains(shown) && !clipped(x, y))
           runs.push({ x: r.x, y: r.y, width: r.width, height: r.height, text: node.textContent.trim(),
                       color: channels.slice(0, 3), opaque });
       }
     }
     return runs;`,
    root,
  );

// Whether the screen shows (at least `share` of) the runs of text in their colours: the glyphs' full strokes
// have them exactly, so a frame of another page or of the other theme does not pass.
function showsTexts(screen: PNG, runs: TextRun[], origin: { x: number; y: number }, share: number): boolean {
  const opaque = runs.filter((run) => run.opaque);
  const shown = opaque.filter((run) => {
    for (let y = Math.ceil(run.y); y < Math.floor(run.y + run.height); y++) {
      for (let x = Math.ceil(run.x); x < Math.floor(run.x + run.width); x++) {
        const shown = pixel(screen, x + origin.x, y + origin.y);
        if (shown.every((c, i) => Math.abs(c - run.color[i]!) <= 12)) return true;
      }
    }
    return false;
  });
  return opaque.length > 0 && shown.length >= opaque.length * share;
}

// A mark over the page's top left corner, in a colour that no page of the program shows there.
const MARK: Rgb = [1, 254, 3];
const MARK_SIZE = 8;

// The screen once it shows the page as it is now over the backdrop as the page last set it. The window
// can show the page's frame before the program has painted the backdrop that the page asked for with it
// (a theme's), or keep an earlier frame of the page for a while. So the page's calls so far are let through
// first (the program answers calls in order, and the backdrop is set inside one), then a mark is put into
// the page and taken out again: once the screen has shown the mark and then shown the page without it, it
// shows a frame that the window drew after both.
export async function screenShowing(
  desktop: Desktop,
  session: Session,
  runs: TextRun[],
  origin: { x: number; y: number },
  { share = 1 }: { share?: number } = {},
): Promise<PNG> {
  await session.executeAsync("const done = arguments[0]; window.__SABLO__.invoke('plugin:app|version').finally(done);");
  const at = { x: Math.round(origin.x) + MARK_SIZE / 2, y: Math.round(origin.y) + MARK_SIZE / 2 };
  const marked = (screen: PNG) => pixel(screen, at.x, at.y).every((c, i) => c === MARK[i]);
  await session.execute(
    `const mark = document.createElement("div");
     mark.id = "__screen_mark";
     mark.style.cssText = "position: fixed; left: 0; top: 0; width: ${MARK_SIZE}px; height: ${MARK_SIZE}px; " +
       "background: rgb(${MARK.join(", ")}); z-index: 2147483647; pointer-events: none";
     document.documentElement.append(mark);`,
  );
  await waitFor(
    async () => (marked(await captureScreen(desktop)) ? true : undefined),
    20_000,
    "the mark on the screen",
  );
  await session.execute('document.getElementById("__screen_mark").remove()');
  return waitFor(
    async () => {
      const screen = await captureScreen(desktop);
      return !marked(screen) && showsTexts(screen, runs, origin, share) ? screen : undefined;
    },
    20_000,
    "the screen to show the page",
  );
}

function pixel(png: PNG, x: number, y: number): Rgb {
  const i = (y * png.width + x) * 4;
  return [png.data[i]!, png.data[i + 1]!, png.data[i + 2]!];
}

// WCAG's relative luminance and contrast ratio.
function luminance([r, g, b]: Rgb): number {
  const linear = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light! + 0.05) / (dark! + 0.05);
}

// The contrast of the text in `rect` (screen pixels) against what is drawn behind it: the background is
// the box's most frequent colour, the text the colour that stands out from it the most (the glyphs' full
// strokes; their edges are blends of the two).
export function textContrast(png: PNG, rect: Rect): { text: Rgb; background: Rgb; ratio: number } {
  const counts = new Map<string, { color: Rgb; count: number }>();
  const colors: Rgb[] = [];
  for (let y = Math.ceil(rect.y); y < Math.floor(rect.y + rect.height); y++) {
    for (let x = Math.ceil(rect.x); x < Math.floor(rect.x + rect.width); x++) {
      const color = pixel(png, x, y);
      colors.push(color);
      const key = color.join(",");
      const entry = counts.get(key) ?? { color, count: 0 };
      entry.count++;
      counts.set(key, entry);
    }
  }
  const background = [...counts.values()].sort((a, b) => b.count - a.count)[0]!.color;
  let text = background;
  for (const color of colors) if (contrastRatio(color, background) > contrastRatio(text, background)) text = color;
  return { text, background, ratio: contrastRatio(text, background) };
}
