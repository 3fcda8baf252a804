import { serviceAddress } from "~/lib/net/services";
import type { ChatHubConfig, FetchFunction } from "./types";

// Kick chat's Pusher application and the client it presents itself as.
const PUSHER_KEY = "5e0a7c13d9b2f8460c1e";
const PUSHER_QUERY = "protocol=7&client=js&version=7.6.0&flash=false";

// The hub's built-in configuration from the configured service addresses: `moravelFetch` for the Moravel
// API (it adds the token), `pageFetch` for Kick's web API and 7TV.
export function chatHubConfig(moravelFetch: FetchFunction, pageFetch: FetchFunction): ChatHubConfig {
  const api = serviceAddress("moravel_api");
  return {
    Moravel: {
      Socket: { uri: `${api.replace(/^https:/, "wss:").replace(/^http:/, "ws:")}/ws` },
      Api: { uri: api },
      overloads: { fetchFunction: moravelFetch },
    },
    Kick: {
      Pusher: { uri: `${serviceAddress("kick_pusher")}/app/${PUSHER_KEY}?${PUSHER_QUERY}` },
      Api: { uri: serviceAddress("kick_api") },
      Emotes: { uri: serviceAddress("kick_emotes") },
    },
    Twitch: {
      EventSub: { uri: `${serviceAddress("twitch_eventsub")}/ws` },
      Emotes: { uri: serviceAddress("twitch_emotes") },
      Avatars: { uri: serviceAddress("twitch_avatar") },
      overloads: { eventSub: { fetchFunction: moravelFetch, subscriptionUrl: `${api}/api/v2/app/twitch` } },
    },
    SevenTV: { Api: { uri: serviceAddress("seventv_api") } },
    Assets: { Avatar: { uri: serviceAddress("moravel_avatar") }, Cdn: { uri: serviceAddress("moravel_cdn") } },
    pageFetch,
  };
}
