import { existsSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { Launched, MINIBROWSER } from "../../driver/harness";
import { WebDriverError } from "../../driver/webdriver";
import { descendantsOf, environOf, processesOfRun } from "../../fakes/server/processes";

// The harness itself, against WebKit's own MiniBrowser: what the program's tests rely on.
describe("e2e harness", () => {
  it("drives a browser on a desktop of its own and leaves nothing behind", async () => {
    const launched = await Launched.start({
      windowManager: true,
      browser: { binary: MINIBROWSER, args: ["--automation"] },
    });
    const { session, desktop } = launched;
    try {
      await session.navigateTo("data:text/html,<title>harness</title><p id=p>hello</p>");
      expect(await session.title()).toBe("harness");
      const element = await session.findElement("#p");
      expect(await session.elementText(element)).toBe("hello");
      expect(await session.execute("return arguments[0].id + arguments[1]", element, 1)).toBe("p1");
      expect(await session.executeAsync("const done = arguments[0]; setTimeout(() => done(document.title), 10)")).toBe(
        "harness",
      );
      await expect(session.execute("throw new Error('boom')")).rejects.toThrow(WebDriverError);
      // A value shaped like a driver error is still the script's value.
      expect(await session.execute("return { error: 'not a failure' }")).toEqual({ error: "not a failure" });
      expect((await session.screenshot()).subarray(1, 4).toString()).toBe("PNG");
      expect((await session.windowRect()).width).toBeGreaterThan(0);
      // The driver hands its environment to the browser: the program's test switches travel this way.
      const [browser] = descendantsOf(launched.driverPid);
      expect(environOf(browser)).toContain(`HOME=${desktop.folders.home}`);
      expect(processesOfRun(desktop.runId).length).toBeGreaterThan(3);
    } finally {
      await launched.stop();
    }
    expect(processesOfRun(desktop.runId)).toEqual([]);
    expect(existsSync(desktop.folders.root)).toBe(false);
  });
});
