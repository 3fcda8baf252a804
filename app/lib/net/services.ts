import { bridge } from "~/lib/shell/bridge";

// The outside services' base addresses as the program hands them to the page (its built-in defaults, or
// what the test configuration moves). Read when used, never at import: the root module also runs in node.
export type ServiceName =
  | "moravel_api"
  | "moravel_website"
  | "moravel_avatar"
  | "moravel_cdn"
  | "kick_api"
  | "kick_pusher"
  | "kick_emotes"
  | "twitch_eventsub"
  | "twitch_emotes"
  | "twitch_avatar"
  | "seventv_api";

export function serviceAddress(name: ServiceName): string {
  const value = bridge().services[name];
  if (typeof value !== "string" || value === "") throw new Error(`service address not configured: ${name}`);
  return value.replace(/\/+$/, "");
}
