// The chat's pictures on the world's CDN, drawn when first asked and kept: avatars, Kick's badges and
// emote files, the Moravel channel emotes, 7TV's emote files, Twitch's emotes, avatars and badges, the
// subscriber badge tiers and the Moravel profile badges and frames.
import { addChatImageRoutes, type ChatPictures, pngReply } from "../../fakes/pictures/chat_images";
import type { FakeServer } from "../../fakes/server/fake_server";
import { Canvas } from "./canvas";
import { type Emote, KICK_EMOTES, TWITCH_EMOTES, WORLD_CHANNELS } from "./catalog";
import {
  avatarDrawing,
  BADGE_DRAWINGS,
  type Drawing,
  EMOTE_DRAWINGS,
  frameDrawing,
  medal,
  subscriberBadge,
} from "./drawings";
import { PROFILE_STYLES } from "./senders";

// Badges are drawn at their natural size, so they come at the size a row shows them.
const BADGE_SIZE = 18;
const AVATAR_SIZE = 64;
const FRAME_SIZE = 64;
const MEDAL_SIZE = 56;
// Pictures kept once drawn: every emote, badge and frame at each size, and the chatters' avatars.
const KEPT = 5000;
// Pixel sizes by the size names of the addresses: Kick's, Moravel's, 7TV's files and Twitch's scales.
const EMOTE_SIZES: Record<string, number> = {
  fullsize: 56,
  "1x": 28,
  "2x": 56,
  "3x": 84,
  "4x": 112,
  "1.0": 28,
  "2.0": 56,
  "3.0": 112,
};

// Paths of the pictures that the world's answers name (Moravel profiles, Kick's subscriber badges,
// Twitch's badge table), below the CDN's address.
export const picturePaths = {
  subscriberBadge: (tier: number) => `/subscriber-badges/${tier}.png`,
  twitchBadge: (set: string, id: string) => `/twitch-badges/${set}/${id}.png`,
  // Twitch's avatar service takes the name right after its base address.
  twitchAvatars: "/twitch-avatars",
};

const byId = (emotes: Emote[]) => new Map(emotes.map((emote) => [emote.id, emote.design]));
const kickEmotes = byId(KICK_EMOTES);
const twitchEmotes = byId(TWITCH_EMOTES);
const sevenTvEmotes = byId(WORLD_CHANNELS.flatMap((channel) => channel.sevenTvEmotes));
const moravelEmotes = new Map(
  WORLD_CHANNELS.flatMap((channel) => channel.moravelEmotes).map((emote) => [emote.name, emote.design]),
);

const stem = (file: string) => file.replace(/\.(png|webp|avif)$/, "");

export class WorldPictures implements ChatPictures {
  private readonly drawn = new Map<string, Buffer>();

  private draw(key: string, size: number | undefined, drawing: Drawing | undefined): Buffer | undefined {
    if (size === undefined || drawing === undefined) return undefined;
    const name = `${key}@${size}`;
    let png = this.drawn.get(name);
    if (!png) {
      const canvas = new Canvas(size);
      drawing(canvas);
      png = canvas.encode();
      // Any name has an avatar; past the world's own chatters, one is drawn each time it is asked for.
      if (this.drawn.size < KEPT) this.drawn.set(name, png);
    }
    return png;
  }

  private emoteDesign(design: string | undefined, size: string): Buffer | undefined {
    return design === undefined ? undefined : this.draw(`emote/${design}`, EMOTE_SIZES[size], EMOTE_DRAWINGS[design]);
  }

  avatar(name: string): Buffer | undefined {
    return this.draw(`avatar/${name.toLowerCase()}`, AVATAR_SIZE, avatarDrawing(name));
  }

  badge(file: string): Buffer | undefined {
    const type = stem(file);
    return this.draw(`badge/${type}`, BADGE_SIZE, BADGE_DRAWINGS[type]);
  }

  // Kick's emote files by id, the Moravel channel emotes by name.
  emote(name: string, size: string): Buffer | undefined {
    return this.emoteDesign(kickEmotes.get(name) ?? moravelEmotes.get(name), size);
  }

  sevenTvEmote(id: string, file: string): Buffer | undefined {
    return this.emoteDesign(sevenTvEmotes.get(id), stem(file));
  }

  twitchEmote(id: string, scale: string): Buffer | undefined {
    return this.emoteDesign(twitchEmotes.get(id), scale);
  }

  subscriberBadge(file: string): Buffer | undefined {
    const tier = Number(stem(file));
    return Number.isSafeInteger(tier) && tier >= 0
      ? this.draw(`subscriber/${tier}`, BADGE_SIZE, subscriberBadge(tier))
      : undefined;
  }

  twitchBadge(set: string, file: string): Buffer | undefined {
    return set === "subscriber" ? this.subscriberBadge(file) : this.badge(set);
  }

  profileBadge(file: string): Buffer | undefined {
    const style = PROFILE_STYLES.find((candidate) => candidate.badge?.design === stem(file));
    return style?.badge && this.draw(`medal/${stem(file)}`, MEDAL_SIZE, medal(style.badge.colour, style.badge.design));
  }

  frame(file: string): Buffer | undefined {
    const colours = PROFILE_STYLES[Number(stem(file))]?.frame;
    return colours && this.draw(`frame/${stem(file)}`, FRAME_SIZE, frameDrawing(colours));
  }
}

// Adds every chat picture route to the CDN; returns the pictures, drawn as they are asked for.
export function addWorldPictureRoutes(cdn: FakeServer): WorldPictures {
  const pictures = new WorldPictures();
  addChatImageRoutes(cdn, pictures);
  cdn.route("GET", "/emote/:id/:file", ({ params }) => pngReply(pictures.sevenTvEmote(params.id!, params.file!)));
  cdn.route("GET", "/emoticons/v2/:id/default/dark/:scale", ({ params }) =>
    pngReply(pictures.twitchEmote(params.id!, params.scale!)),
  );
  cdn.route("GET", `${picturePaths.twitchAvatars}/:name`, ({ params }) => pngReply(pictures.avatar(params.name!)));
  cdn.route("GET", "/twitch-badges/:set/:file", ({ params }) =>
    pngReply(pictures.twitchBadge(params.set!, params.file!)),
  );
  cdn.route("GET", "/subscriber-badges/:file", ({ params }) => pngReply(pictures.subscriberBadge(params.file!)));
  cdn.route("GET", "/profile-badges/:file", ({ params }) => pngReply(pictures.profileBadge(params.file!)));
  cdn.route("GET", "/frames/:file", ({ params }) => pngReply(pictures.frame(params.file!)));
  return pictures;
}
