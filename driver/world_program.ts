// The program in the local world, started as `make run` starts the world, but through WebKitWebDriver so that
// a test can walk its pages: the driver starts the program on the world's desktop with its test
// configuration and automation.
import { SABLO } from "../fakes/desktop/programs";
import { freePort, waitFor } from "../fakes/server/processes";
import type { World } from "../world/world";
import { type Session, WebDriver } from "./webdriver";

export async function driveInWorld(world: World): Promise<Session> {
  const port = await freePort();
  const driver = new WebDriver(`http://127.0.0.1:${port}`);
  world.desktop.spawn("webdriver", "WebKitWebDriver", [`--port=${port}`], {
    SABLO_AUTOMATION: "1",
    SABLO_TEST_CONFIG: world.services.testConfig,
  });
  await waitFor(() => driver.ready().then((ready) => (ready ? true : undefined)), 10_000, "WebKitWebDriver");
  return driver.newSession({ binary: SABLO, args: ["--automation"] });
}
