import { createHash } from "node:crypto";
import { cpSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { appDataFolder, Launched, SABLO } from "../../driver/harness";
import { storedToken } from "../../driver/keyring";
import { type Fakes, startFakes, stopFakes, waitForPath } from "../../driver/signed_in";
import { waitFor } from "../../fakes/server/processes";
import { waitForHeading, waitForSignInButton } from "./boot_page";

const storeJson = (launched: Launched) => join(appDataFolder(launched.desktop), "store.json");

// A token that an earlier version kept in "store.json" moves into the Secret Service at the first start;
// without a Secret Service it stays where it is. An update whose signature does not verify changes nothing.
describe("the token move and an unverified update", () => {
  let fakes: Fakes;
  beforeAll(async () => {
    fakes = await startFakes();
  });
  afterAll(async () => {
    if (fakes) await stopFakes(fakes);
  });
  const start = (options: Parameters<typeof Launched.program>[0]) =>
    Launched.program({
      certificates: fakes.certificates,
      services: { moravel_api: fakes.api.origin(), updater_endpoint: fakes.updates.endpoint },
      ...options,
    });

  it("signs in at the first start with the token of store.json, which then holds it no more", async () => {
    const token = fakes.api.issueToken();
    const launched = await start({ secrets: "keyring", storeFiles: { "store.json": { token, other: "kept" } } });
    try {
      await waitForPath(launched, "/app");
      expect(await storedToken(launched.desktop)).toBe(token);
      expect(JSON.parse(readFileSync(storeJson(launched), "utf8"))).toEqual({ other: "kept" });
    } finally {
      await launched.stop();
    }
  });

  it("without a Secret Service keeps store.json as it was, and a package that does not verify installs nothing", async () => {
    // A copy of the program, so that a wrong install could not touch the build.
    const folder = mkdtempSync(join(tmpdir(), "sablo-copy-"));
    try {
      cpSync(SABLO, join(folder, "sablo"));
      cpSync(join(dirname(SABLO), "resources"), join(folder, "resources"), { recursive: true });
      const binary = join(folder, "sablo");
      const digest = () =>
        [binary, join(folder, "resources/dll/libcantabel.so")].map((path) =>
          createHash("sha256").update(readFileSync(path)).digest("hex"),
        );
      const before = digest();
      fakes.updates.offer("9.0.0", Buffer.alloc(300_000, 1), 1500);
      const stored = `{"token":"${fakes.api.issueToken()}"}`;
      const launched = await start({ secrets: "none", binary, storeFiles: { "store.json": stored } });
      try {
        await waitForHeading(launched.session, "Downloading Update...");
        await waitForSignInButton(launched.session);
        const output = () => launched.desktop.readLog("webdriver");
        await waitFor(
          () => (output().includes("Auth check failed:") ? true : undefined),
          10_000,
          "the auth check's failure",
        );
        expect(output()).toMatch(/Download failed:.*signed with another key/);
        expect(readFileSync(storeJson(launched), "utf8")).toBe(stored);
        expect(digest()).toEqual(before);
        expect(await launched.session.execute("return location.pathname")).toBe("/splash/auth");
      } finally {
        await launched.stop();
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
