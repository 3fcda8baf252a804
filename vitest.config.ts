import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Unit tests run without the React Router build plugin. Tests that need a DOM choose happy-dom per file.
export default defineConfig({
  resolve: { alias: { "~": fileURLToPath(new URL("./app", import.meta.url)) } },
  test: {
    include: ["app/**/*.test.{ts,tsx}"],
    environment: "node",
    // A loaded two-core machine runs a page test's first render in seconds; the default 5 s is too tight.
    testTimeout: 30_000,
  },
});
