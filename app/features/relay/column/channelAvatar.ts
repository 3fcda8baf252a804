import type { RelayChannel } from "~/features/relay/stores/useRelayStore";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";

// A channel owner's avatar: Twitch's avatar service by login, otherwise the Moravel avatar server by name.
// A name that cannot be an address segment gives no picture.
export function channelAvatar(channel: Pick<RelayChannel, "platform" | "slug" | "username">): string | undefined {
  try {
    return channel.platform === "twitch"
      ? address(serviceAddress("twitch_avatar"), path`/${channel.slug}`)
      : address(serviceAddress("moravel_avatar"), path`/${channel.username}/thumb`);
  } catch {
    return undefined;
  }
}
