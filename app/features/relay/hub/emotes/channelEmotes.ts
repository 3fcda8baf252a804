import type { ChatLog } from "~/features/relay/hub/ChatLog";
import type { ChannelEmote, ChatHubConfig, EmoteTable } from "~/features/relay/hub/types";
import { isRecord, list, record, text } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";

type Emote = Omit<ChannelEmote, "provider">;

// Reads a source's list entry by entry: a failed request, or an entry that lacks a member, ends the reading
// with one error line, and what was read before it stands.
async function readEmotes(
  log: ChatLog,
  source: string,
  answer: () => Promise<unknown>,
  entries: (body: unknown) => unknown[] | undefined,
  emote: (entry: unknown) => Emote,
  missing: string,
): Promise<Emote[]> {
  const emotes: Emote[] = [];
  try {
    const list = entries(await answer());
    if (!list) {
      log.warn(`No emotes found for ${missing}`);
      return emotes;
    }
    for (const entry of list) emotes.push(emote(entry));
  } catch (error) {
    log.error(`Error loading ${source} emotes: ${String(error)}`);
  }
  return emotes;
}

export function loadMoravelEmotes(
  config: ChatHubConfig,
  log: ChatLog,
  platform: string,
  channelId: string,
): Promise<Emote[]> {
  return readEmotes(
    log,
    "Moravel",
    async () => {
      const url = address(config.Moravel.Api.uri, path`/api/v2/emotes/channel/${channelId}/${platform}`);
      return (await config.Moravel.overloads.fetchFunction(url)).json();
    },
    (body) => (isRecord(body) && Array.isArray(body.emotes) ? body.emotes : undefined),
    (entry) => {
      const emote = record(record(entry, "emote").Emote, "emote");
      const url = text(emote.Url, "emote address");
      return {
        name: text(emote.Name, "emote name"),
        urls: { "1x": `${url}/1x`, "2x": `${url}/2x`, "4x": `${url}/4x` },
        nsfw: Boolean(emote.NSFW),
      };
    },
    channelId,
  );
}

export function load7TVEmotes(config: ChatHubConfig, log: ChatLog, platform: string, userId: string): Promise<Emote[]> {
  return readEmotes(
    log,
    "7TV",
    async () => (await config.pageFetch(address(config.SevenTV.Api.uri, path`/v3/users/${platform}/${userId}`))).json(),
    (body) => {
      const set = isRecord(body) ? body.emote_set : undefined;
      return isRecord(set) && Array.isArray(set.emotes) ? set.emotes : undefined;
    },
    (entry) => {
      const data = record(record(entry, "emote").data, "emote data");
      const host = record(data.host, "emote host");
      const files = list(host.files, "emote files");
      const base = text(host.url, "emote host address");
      // 7TV lists its files smallest first; the third size is skipped.
      const file = (index: number) =>
        `${base}/${text(record(files[index], "emote file").name, "file name").replace("avif", "webp")}`;
      return {
        name: text(data.name, "emote name"),
        urls: { "1x": file(0), "2x": file(1), "4x": file(3) },
        nsfw: false,
      };
    },
    userId,
  );
}

// Adds emotes to a channel's table under their provider; the first emote of a name wins.
export function addEmotes(
  tables: Map<string, EmoteTable>,
  key: string,
  emotes: Emote[],
  provider: string,
  log: ChatLog,
): void {
  for (const emote of emotes) {
    let table = tables.get(key);
    if (!table) tables.set(key, (table = new Map()));
    if (table.has(emote.name)) {
      log.warn(`Duplicate emote name: ${emote.name}`);
      continue;
    }
    table.set(emote.name, { ...emote, provider });
  }
}

// Fills a joined channel's table in the background: the Moravel service's emotes, then 7TV's. Never fails.
export async function loadThirdPartyEmotes(
  config: ChatHubConfig,
  log: ChatLog,
  tables: Map<string, EmoteTable>,
  platform: string,
  channelId: string,
  userId: string,
): Promise<void> {
  const key = `${platform}:${channelId}`;
  addEmotes(tables, key, await loadMoravelEmotes(config, log, platform, channelId), "Moravel", log);
  addEmotes(tables, key, await load7TVEmotes(config, log, platform, userId), "7TV", log);
}
