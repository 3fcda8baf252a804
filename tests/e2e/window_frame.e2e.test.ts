// The window's edges on a screen without a compositor: GTK cannot draw the shadow band there, and would
// frame the page in its own theme's light colours. The band comes only while a compositor runs.
import { describe, expect, it } from "vitest";
import { atRest, useTheme } from "../../driver/page";
import { captureScreen } from "../../driver/screen";
import { XWindow } from "../../driver/x11";
import { BLUR_COMPOSITOR } from "../../fakes/desktop/programs";
import { waitFor } from "../../fakes/server/processes";
import { programForFile } from "./program";

describe("the window's frame", () => {
  const program = programForFile(() => ({ windowManager: true }));

  it("shows no light frame around the dark page without a compositor, and a band only while one runs", async () => {
    const { desktop, session } = program();
    const main = await XWindow.find(desktop, "Sablo");
    await useTheme(session, main, "dark");
    await atRest(session);
    const { x, y, width, height } = await main.geometry();
    const screen = await captureScreen(desktop);
    // The window's outermost rows and columns, as the screen shows them.
    const edge: number[][] = [];
    for (let i = 0; i < width; i++) edge.push([x + i, y], [x + i, y + height - 1]);
    for (let j = 0; j < height; j++) edge.push([x, y + j], [x + width - 1, y + j]);
    const light = edge.filter(([px, py]) => {
      const at = (py! * screen.width + px!) * 4;
      return Math.max(screen.data[at]!, screen.data[at + 1]!, screen.data[at + 2]!) > 128;
    });
    expect(light.length).toBe(0);

    // The page fills the window; a compositor brings the band (shadow and resize edges) back, and its end
    // takes it away again.
    const band = async () => (await main.geometry()).width - (await session.execute<number>("return innerWidth"));
    expect(await band()).toBe(0);
    const compositor = desktop.spawn("compositor", BLUR_COMPOSITOR, []);
    await waitFor(() => (desktop.readLog("compositor").includes("ready") ? true : undefined), 10_000, "the compositor");
    await waitFor(async () => ((await band()) > 0 ? true : undefined), 10_000, "the band with a compositor");
    await compositor.stop();
    await waitFor(async () => ((await band()) === 0 ? true : undefined), 10_000, "no band once it ends");
  });
});
