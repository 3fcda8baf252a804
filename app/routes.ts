import { type RouteConfig, route } from "@react-router/dev/routes";

export default [route("splash/loader", "routes/splash/loader.tsx")] satisfies RouteConfig;
