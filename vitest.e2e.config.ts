import { defineConfig } from "vitest/config";
import { desktopWorkers } from "./tests/e2e/desktop_workers";

// End-to-end tests: real WebKit processes on desktops of their own, and the fakes they talk to.
export default defineConfig({
  test: {
    include: ["tests/e2e/**/*.e2e.test.ts", "fakes/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    teardownTimeout: 30_000,
    maxWorkers: desktopWorkers(),
  },
});
