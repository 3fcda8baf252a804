import type { Config } from "@react-router/dev/config";

// The web UI is a single-page app served from the program's embedded table: no server rendering. The
// next major version's behaviours are declined by name until the app moves to it, so the build says
// nothing about them.
export default {
  ssr: false,
  future: {
    v8_middleware: false,
    v8_splitRouteModules: false,
    v8_viteEnvironmentApi: false,
    v8_passThroughRequests: false,
    v8_trailingSlashAwareDataRequests: false,
  },
} satisfies Config;
