import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { desktopWorkers } from "./tests/e2e/desktop_workers";

// End-to-end tests: real WebKit processes on desktops of their own, and the fakes they talk to. The world's
// tests read what they make with the web UI's own readers, hence the web UI's import alias.
export default defineConfig({
  resolve: { alias: { "~": fileURLToPath(new URL("./app", import.meta.url)) } },
  test: {
    include: ["tests/e2e/**/*.e2e.test.ts", "fakes/**/*.test.ts", "world/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    teardownTimeout: 30_000,
    maxWorkers: desktopWorkers(),
  },
});
