import { defineConfig } from "vitest/config";
import { desktopWorkers } from "./tests/e2e/desktop_workers";

// `make screenshots`: the real program on desktops of its own, as the end-to-end tests run it, saving
// pictures of every page into build/screenshots; not part of `make test`.
export default defineConfig({
  test: {
    include: ["tests/screenshots/**/*.screens.ts"],
    environment: "node",
    testTimeout: 120_000,
    hookTimeout: 60_000,
    teardownTimeout: 30_000,
    maxWorkers: desktopWorkers(),
  },
});
