import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { IDENTIFIER } from "../../driver/harness";
import { XWindow } from "../../driver/x11";
import { TRAY_HOST } from "../../fakes/desktop/programs";
import { waitFor } from "../../fakes/server/processes";
import { invoke, programForFile } from "./program";

const run = promisify(execFile);
const ICONS = resolve(import.meta.dirname, "../../config/icons");
const SIZES = [16, 22, 24, 32, 48, 64, 128, 256];

// The drawing of one size as the desktop's icon formats carry it: unpremultiplied ARGB, one number a pixel.
function argbOf(size: number): number[] {
  const png = PNG.sync.read(readFileSync(join(ICONS, `${size}.png`)));
  const pixels: number[] = [];
  for (let i = 0; i < png.data.length; i += 4) {
    const [r, g, b, a] = png.data.subarray(i, i + 4);
    pixels.push(((a! << 24) | (r! << 16) | (g! << 8) | b!) >>> 0);
  }
  return pixels;
}

describe("the program's icon", () => {
  const program = programForFile(() => ({ windowManager: true }));

  it("is the window's icon in every size", async () => {
    const { desktop } = program();
    const main = await XWindow.find(desktop, "Sablo");
    // xprop reads only the first 256 KB of a property unless told otherwise.
    const { stdout } = await run("xprop", ["-id", main.id, "-len", String(1 << 24), "-notype", "32c", "_NET_WM_ICON"], {
      env: desktop.env,
      maxBuffer: 16 * 1024 * 1024,
    });
    const numbers = stdout
      .replace(/^[^=]*=/, "")
      .split(",")
      .map(Number);
    const icons = new Map<number, number[]>();
    for (let at = 0; at < numbers.length;) {
      const [width, height] = [numbers[at]!, numbers[at + 1]!];
      expect(width).toBe(height);
      icons.set(width, numbers.slice(at + 2, at + 2 + width * height));
      at += 2 + width * height;
    }
    expect([...icons.keys()].sort((a, b) => a - b)).toEqual(SIZES);
    for (const size of SIZES) expect(icons.get(size), `${size} x ${size}`).toEqual(argbOf(size));
  });

  it("is in the user's icon theme, and the desktop entries name it there", async () => {
    const { desktop } = program();
    const theme = join(desktop.folders.data, "icons/hicolor");
    for (const size of SIZES) {
      const installed = readFileSync(join(theme, `${size}x${size}/apps/${IDENTIFIER}.png`));
      expect(installed.equals(readFileSync(join(ICONS, `${size}.png`))), `${size} x ${size}`).toBe(true);
    }
    expect(readFileSync(join(theme, `scalable/apps/${IDENTIFIER}.svg`), "utf8")).toBe(
      readFileSync(join(ICONS, "scalable.svg"), "utf8"),
    );

    expect(await invoke(program(), "plugin:autostart|enable")).toEqual({ ok: true, value: null });
    for (const entry of [
      join(desktop.folders.data, `applications/${IDENTIFIER}.desktop`),
      join(desktop.folders.config, `autostart/${IDENTIFIER}.desktop`),
    ]) {
      expect(readFileSync(entry, "utf8").split("\n"), entry).toContain(`Icon=${IDENTIFIER}`);
    }
  });

  it("is the tray icon's picture", async () => {
    const { desktop } = program();
    desktop.spawn("tray-host", TRAY_HOST, []);
    const item = await waitFor(
      () => /registered (\S+)\n/.exec(desktop.readLog("tray-host"))?.[1],
      10_000,
      "the tray icon's registration",
    );
    const { stdout } = await run(
      "gdbus",
      [
        "call",
        "--session",
        "--dest",
        item,
        "--object-path",
        "/StatusNotifierItem",
        "--method",
        "org.freedesktop.DBus.Properties.Get",
        "org.kde.StatusNotifierItem",
        "IconPixmap",
      ],
      { env: desktop.env, maxBuffer: 16 * 1024 * 1024 },
    );
    const [, width, height, bytes] = /\((\d+), (\d+), \[([^\]]*)\]\)/.exec(stdout)!;
    const values = bytes!.split(",").map((b) => Number(b.trim().replace(/^byte /, "")));
    // The item's pixmap is ARGB in network byte order.
    const pixels = [];
    for (let i = 0; i < values.length; i += 4)
      pixels.push(((values[i]! << 24) | (values[i + 1]! << 16) | (values[i + 2]! << 8) | values[i + 3]!) >>> 0);
    expect([Number(width), Number(height)]).toEqual([32, 32]);
    expect(pixels).toEqual(argbOf(32));
  });
});
