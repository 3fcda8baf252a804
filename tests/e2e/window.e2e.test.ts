import { describe, expect, it } from "vitest";
import { waitFor } from "../../fakes/server/processes";
import { programForFile } from "./program";

const innerSize = "return [window.innerWidth, window.innerHeight]";

describe("window main", () => {
  // A window manager, so that the size hints and resizing behave as on a desktop.
  const program = programForFile(() => ({ windowManager: true }));

  it("opens at 768 x 750 on the first page, served from the embedded files", async () => {
    const { session } = program();
    expect(await session.currentUrl()).toBe("sablo://localhost/splash/loader");
    expect(await session.execute(innerSize)).toEqual([768, 750]);
    // The router's scripts came from the embedded files and show the first page's route.
    const route =
      "return (window.__reactRouterDataRouter?.state.matches ?? []).some((m) => m.route.path === 'splash/loader')";
    await waitFor(async () => ((await session.execute<boolean>(route)) ? true : undefined), 10_000, "the first route");
  });

  it("does not resize below 520 x 500", async () => {
    const { session } = program();
    await session.setWindowRect({ width: 300, height: 300 });
    const [width, height] = await waitFor(
      async () => {
        const size = await session.execute<[number, number]>(innerSize);
        return size[0] !== 768 ? size : undefined;
      },
      5000,
      "the resize",
    );
    expect([width, height]).toEqual([520, 500]);
  });
});
