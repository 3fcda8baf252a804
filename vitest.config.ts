import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Unit tests run without the React Router build plugin. Tests that need a DOM choose happy-dom per file.
export default defineConfig({
  resolve: { alias: { "~": fileURLToPath(new URL("./app", import.meta.url)) } },
  test: {
    include: ["app/**/*.test.{ts,tsx}", "bench/**/*.test.ts"],
    environment: "node",
    // Many cases import their modules afresh (stores that read their file at import, once-per-run state);
    // on a loaded machine the first such import of a file can take seconds.
    testTimeout: 30_000,
  },
});
