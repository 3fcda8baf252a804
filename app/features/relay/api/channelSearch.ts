import { queryOptions } from "@tanstack/react-query";
import type { RelayChannel } from "~/features/relay/stores/useRelayStore";
import { MVFetch } from "~/lib/auth/MVFetch";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";
import { kickChannelOf, type SearchOption, searchOptions } from "./searchAnswers";

// Streamers known to Moravel whose names match `text`. An answer that is not a list of hits gives none.
async function searchStreamers(text: string): Promise<SearchOption[]> {
  if (text === "") return [];
  const response = await MVFetch(address(serviceAddress("moravel_api"), "/api/v1/stats/search", { q: text }));
  if (!response.ok) return [];
  return searchOptions(await response.json().catch(() => null));
}

export const streamerSearchQuery = (text: string) =>
  queryOptions({ queryKey: ["add-channel-kick-search", text], queryFn: () => searchStreamers(text) });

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
