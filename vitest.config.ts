import { defineConfig } from "vitest/config";

// Unit tests run without the React Router build plugin.
export default defineConfig({
  test: {
    include: ["app/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
