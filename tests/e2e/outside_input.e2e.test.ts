import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";
import { appDataFolder } from "../../driver/harness";
import { signedInProgram } from "../../driver/signed_in";
import { waitFor } from "../../fakes/server/processes";

// Arrays this deep, as text: far past the program's nesting limit, and past what its stack held when a
// parsed value was copied or dumped.
const deep = (depth: number) => "[".repeat(depth) + "]".repeat(depth);

// Whoever answers the update endpoint, or can write to the data folder, must not end or freeze the program.
it("starts through a deep update manifest, a deep store file and a FIFO as the window state", async () => {
  const signedIn = await signedInProgram({
    setUp: (fakes) => {
      fakes.updates.server.route("GET", "/update.json", {
        body: `{"version":"9.0.0","notes":${deep(100_000)}}`,
        headers: { "content-type": "application/json" },
      });
    },
    storeFiles: { "settings.json": `{"storage":${deep(100_000)}}` },
    beforeStart: (desktop) => {
      const folder = join(desktop.folders.data, "app.moravel.companion");
      mkdirSync(folder, { recursive: true });
      execFileSync("mkfifo", [join(folder, ".window-state.json")]);
    },
  });
  try {
    const { program } = signedIn;
    const output = () => program.desktop.readLog("webdriver");
    await waitFor(
      () =>
        output().includes("invalid update manifest: not JSON the program can read (nested too deeply)")
          ? true
          : undefined,
      10_000,
      "the update check's failure",
    );
    const folder = appDataFolder(program.desktop);
    expect(readFileSync(join(folder, "settings.json"), "utf8")).toBe(`{"storage":${deep(100_000)}}`);
    expect(await program.session.execute("return location.pathname")).toBe("/app");
  } finally {
    await signedIn.stop();
  }
});
