import type { Config } from "@react-router/dev/config";

// The web UI is a single-page app served from the program's embedded table: no server rendering.
export default {
  ssr: false,
} satisfies Config;
