// The splash stages and the error page, in both themes (the splash's own look is dark in both; the title
// bar follows the theme).
import { afterEach, describe, it } from "vitest";
import { Launched } from "../../driver/harness";
import { pageValue } from "../../driver/page";
import { type Fakes, startFakes, stopFakes } from "../../driver/signed_in";
import { shootBothThemes } from "./shoot";

describe("splash stages", () => {
  let launched: Launched | undefined;
  let fakes: Fakes | undefined;
  let release: () => void = () => {};
  afterEach(async () => {
    release();
    await launched?.stop();
    if (fakes) await stopFakes(fakes);
    launched = fakes = undefined;
  });

  const showing = (heading: string) =>
    pageValue(launched!.session, heading, "return document.querySelector('h1')?.textContent === arguments[0]", heading);

  // The program against healthy fakes, with the update check answered by `update`.
  const withFakes = async (hold: "update check" | "update download" | "nothing") => {
    fakes = await startFakes();
    if (hold === "update check") {
      const held = new Promise<void>((resolve) => (release = resolve));
      fakes.updates.server.route("GET", "/update.json", () => held.then(() => ({ status: 204 })));
    }
    if (hold === "update download") fakes.updates.offer("9.9.9", Buffer.alloc(1 << 20), 600_000);
    launched = await Launched.program({
      windowManager: true,
      secrets: "keyring",
      certificates: fakes.certificates,
      services: { moravel_api: fakes.api.origin(), updater_endpoint: fakes.updates.endpoint },
    });
  };

  it("retries the health check of a service that is down", async () => {
    launched = await Launched.program({ windowManager: true });
    await showing("Health check failed... retrying");
    await shootBothThemes(launched, "splash-health-retrying");
  });

  it("checks for updates", async () => {
    await withFakes("update check");
    await showing("Checking for updates");
    await shootBothThemes(launched!, "splash-update-checking");
  });

  it("downloads an update", async () => {
    await withFakes("update download");
    await showing("Downloading Update...");
    await shootBothThemes(launched!, "splash-update-downloading");
  });

  it("offers the sign-in", async () => {
    await withFakes("nothing");
    await pageValue(
      launched!.session,
      "the sign-in button",
      "return document.body.innerText.includes('Sign in with Moravel')",
    );
    await shootBothThemes(launched!, "splash-sign-in");
  });

  it("shows the error page for a path without a route", async () => {
    launched = await Launched.program({ windowManager: true });
    await launched.session.navigateTo("sablo://localhost/nowhere");
    await showing("Error");
    await shootBothThemes(launched, "error");
  });
});
