import { isRecord } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import type { FetchFunction, MoravelProfile } from "./types";

export interface ProfileEntry {
  slug: string;
  channel: MoravelProfile | null;
}

// A run never leaves a channel, so senders would accumulate without end; the least recently looked-up
// go first.
const PROFILE_CACHE_LIMIT = 5000;

// Senders' Moravel profiles by slug. Every lookup asks the API again; a sender's later messages carry the
// profile fetched for an earlier one, so a message waits for one request, not for a fresh answer.
export class UserProfileCache {
  readonly cache = new Map<string, ProfileEntry>();

  constructor(
    private readonly apiBase: string,
    private readonly fetchFunction: FetchFunction,
    private readonly limit = PROFILE_CACHE_LIMIT,
  ) {}

  async getUser(platform: string, slug: string): Promise<ProfileEntry> {
    const before = this.cache.get(slug);
    const fresh = await this.getAndUpdateUser(platform, slug);
    return before ?? fresh;
  }

  async getAndUpdateUser(platform: string, slug: string): Promise<ProfileEntry> {
    let channel: MoravelProfile | null = null;
    try {
      const response = await this.fetchFunction(address(this.apiBase, path`/api/v1/channel/${platform}/${slug}`));
      const body: unknown = await response.json();
      // Read whatever the status; an answer that is not an object is no profile.
      if (isRecord(body)) channel = body;
    } catch {
      channel = null;
    }
    const entry = { slug, channel };
    this.cache.delete(slug);
    this.cache.set(slug, entry);
    if (this.cache.size > this.limit) this.cache.delete(this.cache.keys().next().value!);
    return entry;
  }
}
