import type { Certificates } from "../server/certificates";
import { FakeServer, type Reply } from "../server/fake_server";
import { solidPng } from "./cdn";

// The pictures a chat row loads, from one loopback server (give each service its address under a host
// name of its own): the Moravel avatar server's "/<name>/thumb", the Moravel CDN's Kick badges
// "/KickBadges/<type>.png" and channel emotes "/emotes/<name>/<size>", and Kick's emote files
// "/emotes/<id>/fullsize". By default each name gets one of a few colours, so pictures differ without
// costing a PNG encoding per request; browsers may keep them for an hour, as the real hosts allow.
export const CHAT_IMAGE_HOSTS = {
  moravel_avatar: "avatar.mv.localhost",
  moravel_cdn: "cdn.mv.localhost",
  kick_emotes: "kickfiles.mv.localhost",
} as const;

const PALETTE: [number, number, number, number][] = [
  [255, 65, 54, 255],
  [46, 204, 64, 255],
  [0, 116, 217, 255],
  [255, 220, 0, 255],
  [177, 13, 201, 255],
  [57, 204, 204, 255],
];

// The PNG for each kind of address, by the names in it; undefined answers 404.
export interface ChatPictures {
  avatar(name: string): Buffer | undefined;
  badge(file: string): Buffer | undefined;
  emote(name: string, size: string): Buffer | undefined;
}

export interface ChatImages {
  server: FakeServer;
  // The services' addresses for the program's configuration.
  services: Record<keyof typeof CHAT_IMAGE_HOSTS, string>;
  // Requests answered, per kind.
  served(): { avatars: number; badges: number; emotes: number };
}

// One of the palette's squares for each name.
export function palettePictures(): ChatPictures {
  const pictures = (size: number) => PALETTE.map((colour) => solidPng(size, colour));
  const avatars = pictures(32);
  const badges = pictures(18);
  const emotes = pictures(28);
  const pick = (set: Buffer[], name: string) => {
    let hash = 0;
    for (const char of name) hash = (hash * 31 + char.charCodeAt(0)) >>> 0;
    return set[hash % set.length]!;
  };
  return {
    avatar: (name) => pick(avatars, name),
    badge: (file) => pick(badges, file),
    emote: (name) => pick(emotes, name),
  };
}

// A PNG answer that browsers may keep for an hour, or 404 without one.
export function pngReply(body: Buffer | undefined): Reply {
  if (!body) return { status: 404, body: "no such image" };
  return { headers: { "content-type": "image/png", "cache-control": "public, max-age=3600" }, body };
}

// Adds the chat rows' picture routes to `server`; returns the count of requests answered, per kind.
export function addChatImageRoutes(server: FakeServer, pictures: ChatPictures = palettePictures()) {
  const counts = { avatars: 0, badges: 0, emotes: 0 };
  const png = (kind: keyof typeof counts, body: Buffer | undefined) => {
    if (body) counts[kind]++;
    return pngReply(body);
  };
  server.route("GET", "/:name/thumb", ({ params }) => png("avatars", pictures.avatar(params.name!)));
  server.route("GET", "/KickBadges/:file", ({ params }) => png("badges", pictures.badge(params.file!)));
  server.route("GET", "/emotes/:name/:size", ({ params }) => png("emotes", pictures.emote(params.name!, params.size!)));
  return () => ({ ...counts });
}

export async function startChatImages(certificates?: Certificates): Promise<ChatImages> {
  const server = await FakeServer.start(certificates);
  const served = addChatImageRoutes(server);
  const services = Object.fromEntries(
    Object.entries(CHAT_IMAGE_HOSTS).map(([service, host]) => [service, server.origin(host)]),
  ) as ChatImages["services"];
  return { server, services, served };
}
