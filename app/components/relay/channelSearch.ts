import { MVFetch } from "~/lib/auth/MVFetch";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";
import type { RelayChannel } from "~/stores/useRelayStore";
import type { SearchOption } from "./SearchCombobox";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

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
    if (!options.has(hit.Slug)) options.set(hit.Slug, { value: hit.Slug, image: avatarOf(hit.Username), label: hit.Username });
  }
  return [...options.values()];
}

// Streamers known to Moravel whose names match `text`. An answer that is not a list of hits gives none.
export async function searchStreamers(text: string): Promise<SearchOption[]> {
  if (text === "") return [];
  const response = await MVFetch(address(serviceAddress("moravel_api"), "/api/v1/stats/search", { q: text }));
  if (!response.ok) return [];
  return searchOptions(await response.json().catch(() => null));
}

const isId = (value: unknown) => typeof value === "number" || (typeof value === "string" && value !== "");

// The relay channel of a Kick channel answer, or null when any of the five fields is missing.
export function kickChannelOf(body: unknown): RelayChannel | null {
  if (!isRecord(body) || !isRecord(body.chatroom) || !isRecord(body.user)) return null;
  const { id, slug, chatroom, user } = body;
  if (!isId(id) || !isId(chatroom.id) || !isId(user.id) || typeof slug !== "string" || typeof user.username !== "string") {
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

// A Kick channel by name, asked by the web view itself (no token goes to Kick). Only a 200 finds one; a
// name that is no path segment ("." or "..") is never sent.
export async function lookupKickChannel(name: string): Promise<RelayChannel | null> {
  try {
    const response = await window.fetch(address(serviceAddress("kick_api"), path`/api/v2/channels/${name}`));
    if (response.status !== 200) throw new Error(`HTTP ${response.status}`);
    const channel = kickChannelOf(await response.json());
    if (!channel) throw new Error("unexpected channel answer");
    return channel;
  } catch (error) {
    console.error("Failed to get kick channel", error);
    return null;
  }
}
