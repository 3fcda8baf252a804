import type { RelayChannel } from "~/features/relay/stores/useRelayStore";
import { isRecord } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";

// Reading the answers of the streamer search and of Kick's channel lookup, which may be anything.

// One hit of the search, as the New tab's list shows it.
export interface SearchOption {
  value: string;
  image?: string;
  label: string;
}

function avatarOf(username: string): string | undefined {
  try {
    return address(serviceAddress("moravel_avatar"), path`/${username}/thumb`);
  } catch {
    return undefined;
  }
}

// The options of a search answer: each hit with a text `Slug` and `Username`, once per slug.
export function searchOptions(answer: unknown): SearchOption[] {
  const hits = isRecord(answer) && isRecord(answer.streamers) ? answer.streamers.hits : undefined;
  if (!Array.isArray(hits)) return [];
  const options = new Map<string, SearchOption>();
  for (const hit of hits) {
    if (!isRecord(hit) || typeof hit.Slug !== "string" || typeof hit.Username !== "string") continue;
    if (!options.has(hit.Slug))
      options.set(hit.Slug, { value: hit.Slug, image: avatarOf(hit.Username), label: hit.Username });
  }
  return [...options.values()];
}

const isId = (value: unknown) => typeof value === "number" || (typeof value === "string" && value !== "");

// The relay channel of a Kick channel answer, or null when any of the five fields is missing.
export function kickChannelOf(body: unknown): RelayChannel | null {
  if (!isRecord(body) || !isRecord(body.chatroom) || !isRecord(body.user)) return null;
  const { id, slug, chatroom, user } = body;
  if (
    !isId(id) ||
    !isId(chatroom.id) ||
    !isId(user.id) ||
    typeof slug !== "string" ||
    typeof user.username !== "string"
  ) {
    return null;
  }
  return {
    channelId: id as number | string,
    chatRoomId: chatroom.id as number | string,
    userId: user.id as number | string,
    slug,
    platform: "kick",
    username: user.username,
  };
}
