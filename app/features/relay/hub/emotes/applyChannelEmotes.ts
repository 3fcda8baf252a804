import type { ChannelEmote, ChatMessage, EmoteTable, MessagePart } from "~/features/relay/hub/types";
import { isRecord } from "~/lib/json/shapes";

// A profile's emote list as the Moravel API gives it; entries without a name and the three addresses are
// passed over.
function profileEmotes(emotes: unknown): ChannelEmote[] {
  if (!Array.isArray(emotes)) return [];
  return emotes.filter((emote): emote is ChannelEmote => {
    if (!isRecord(emote) || typeof emote.name !== "string" || !isRecord(emote.urls)) return false;
    const urls = emote.urls;
    return typeof urls["1x"] === "string" && typeof urls["2x"] === "string" && typeof urls["4x"] === "string";
  });
}

function emotePart(emote: ChannelEmote): MessagePart {
  return {
    type: "emote",
    value: emote.name,
    isCustom: true,
    isPersonal: false,
    src: emote.urls["2x"],
    srcSet: emote.urls,
    provider: typeof emote.provider === "string" ? emote.provider : "",
    nsfw: emote.nsfw === true,
  };
}

// Words of the text parts that name an emote of the channel's table, or of the sender's own profile (which
// wins for that sender), become emote parts; the rest stays text, whitespace kept.
export function applyChannelEmotes(message: ChatMessage, table: EmoteTable | undefined): ChatMessage {
  // The sender's emotes over the channel's, without copying the channel's table for every message.
  const own: EmoteTable = new Map(profileEmotes(message.MVUser?.emotes).map((emote) => [emote.name, emote]));
  if (own.size === 0 && !table?.size) return message;
  const lookup = (name: string) => own.get(name) ?? table?.get(name);
  message.parts = message.parts.flatMap((part) => {
    if (part.type !== "text") return [part];
    const replaced: MessagePart[] = [];
    let run = "";
    for (const piece of part.value.split(/(\s+)/)) {
      const emote = piece === "" ? undefined : lookup(piece);
      if (!emote) {
        run += piece;
        continue;
      }
      if (run) replaced.push({ type: "text", value: run });
      run = "";
      replaced.push(emotePart(emote));
    }
    if (run) replaced.push({ type: "text", value: run });
    return replaced;
  });
  return message;
}
