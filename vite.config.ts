import { fileURLToPath } from "node:url";
import { reactRouter } from "@react-router/dev/vite";
import { defineConfig } from "vite";

export default defineConfig({
  plugins: [reactRouter()],
  // The build folder also holds the native build: only build/client is the web UI's to empty.
  build: { emptyOutDir: false },
  resolve: { alias: { "~": fileURLToPath(new URL("./app", import.meta.url)) } },
});
