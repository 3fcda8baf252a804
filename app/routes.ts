import { layout, type RouteConfig, route } from "@react-router/dev/routes";

// Route ids are the module paths. Rows with both a path and the index flag keep both.
export default [
  layout("routes/splash/Layout.tsx", [
    route("splash/loader", "routes/splash/stages/SystemHealth.tsx"),
    route("splash/update", "routes/splash/stages/UpdateCheck.tsx"),
    route("splash/auth", "routes/splash/Auth.tsx"),
  ]),
  layout("routes/app/Layout.tsx", [
    route("app", "routes/app/Application.tsx", { index: true }),
    layout("routes/app/relay/Layout.tsx", [
      route("app/relay", "routes/app/relay/Relay.tsx", { index: true }),
      route("app/relay/:tabId", "routes/app/relay/Tab.tsx"),
      route("app/relay/new", "routes/app/relay/New.tsx"),
    ]),
    route("app/music", "routes/app/Music/Music.tsx"),
    route("app/settings", "routes/app/Settings/Settings.tsx"),
    layout("routes/app/Videos/Layout.tsx", [
      route("app/videos", "routes/app/Videos/Vods.tsx", { index: true }),
      route("app/videos/clips", "routes/app/Videos/Clips.tsx"),
    ]),
  ]),
] satisfies RouteConfig;
