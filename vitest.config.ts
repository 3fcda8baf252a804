import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Unit tests run without the React Router build plugin. Tests that need a DOM choose happy-dom per file.
export default defineConfig({
  resolve: { alias: { "~": fileURLToPath(new URL("./app", import.meta.url)) } },
  test: {
    include: ["app/**/*.test.{ts,tsx}", "bench/**/*.test.ts", "tests/appshell/**/*.test.ts"],
    environment: "node",
    setupFiles: ["app/test/setup.ts"],
    // A safety bound only: on a loaded machine the first import of a file can take seconds.
    testTimeout: 30_000,
  },
});
