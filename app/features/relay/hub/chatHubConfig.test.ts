import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { chatHubConfig } from "./chatHubConfig";

// The built-in service addresses as the program hands them to the page, with the default domain.
const builtIn = JSON.parse(
  readFileSync(resolve(import.meta.dirname, "../../../../config/services.json"), "utf8").replaceAll(
    "@SABLO_MORAVEL_DOMAIN@",
    "moravel.example",
  ),
) as Record<string, string>;

const noFetch = () => Promise.reject(new Error("not called"));

function configWith(services: Record<string, string>) {
  Object.assign(installFakeBridge().services, services);
  return chatHubConfig(noFetch, noFetch);
}

afterEach(() => installBridge(undefined));

describe("chatHubConfig", () => {
  it("builds every address of the hub from the built-in services", () => {
    const config = configWith(builtIn);
    expect({
      moravelSocket: config.Moravel.Socket.uri,
      moravelApi: config.Moravel.Api.uri,
      pusher: config.Kick.Pusher.uri,
      kickApi: config.Kick.Api.uri,
      kickEmotes: config.Kick.Emotes.uri,
      eventSub: config.Twitch.EventSub.uri,
      twitchEmotes: config.Twitch.Emotes.uri,
      twitchAvatars: config.Twitch.Avatars.uri,
      subscriptions: config.Twitch.overloads.eventSub.subscriptionUrl,
      sevenTv: config.SevenTV.Api.uri,
      avatar: config.Assets.Avatar.uri,
      cdn: config.Assets.Cdn.uri,
    }).toEqual({
      moravelSocket: "wss://api.moravel.example/ws",
      moravelApi: "https://api.moravel.example",
      pusher: "wss://ws-us2.pusher.com/app/5e0a7c13d9b2f8460c1e?protocol=7&client=js&version=7.6.0&flash=false",
      kickApi: "https://kick.com",
      kickEmotes: "https://files.kick.com",
      eventSub: "wss://eventsub.wss.twitch.tv/ws",
      twitchEmotes: "https://static-cdn.jtvnw.net",
      twitchAvatars: "https://unavatar.io/twitch",
      subscriptions: "https://api.moravel.example/api/v2/app/twitch",
      sevenTv: "https://7tv.io",
      avatar: "https://avatar.moravel.example",
      cdn: "https://cdn.moravel.example",
    });
  });

  it.each([
    ["https://api.mv.localhost:8443/", "wss://api.mv.localhost:8443/ws"],
    ["http://127.0.0.1:5000", "ws://127.0.0.1:5000/ws"],
  ])("opens the Moravel socket of %s at %s", (api, socket) => {
    expect(configWith({ ...builtIn, moravel_api: api }).Moravel.Socket.uri).toBe(socket);
  });
});
