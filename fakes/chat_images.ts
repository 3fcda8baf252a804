import { solidPng } from "./cdn";
import type { Certificates } from "./certificates";
import { FakeServer } from "./fake_server";

// The pictures a chat row loads, from one loopback server (give each service its address under a host
// name of its own): the Moravel avatar server's "/<name>/thumb", the Moravel CDN's Kick badges
// "/KickBadges/<type>.png" and channel emotes "/emotes/<name>/<size>", and Kick's emote files
// "/emotes/<id>/fullsize". Each name gets one of a few colours, so pictures differ without costing a PNG
// encoding per request; browsers may keep them for an hour, as the real hosts allow.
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

export interface ChatImages {
  server: FakeServer;
  // The services' addresses for the program's configuration.
  services: Record<keyof typeof CHAT_IMAGE_HOSTS, string>;
  // Requests answered, per kind.
  served(): { avatars: number; badges: number; emotes: number };
}

export async function startChatImages(certificates?: Certificates): Promise<ChatImages> {
  const server = await FakeServer.start(certificates);
  const pictures = (size: number) => PALETTE.map((colour) => solidPng(size, colour));
  const avatars = pictures(32);
  const badges = pictures(18);
  const emotes = pictures(28);
  const pick = (set: Buffer[], name: string) => {
    let hash = 0;
    for (const char of name) hash = (hash * 31 + char.charCodeAt(0)) >>> 0;
    return set[hash % set.length]!;
  };
  const counts = { avatars: 0, badges: 0, emotes: 0 };
  const png = (kind: keyof typeof counts, body: Buffer) => {
    counts[kind]++;
    return { headers: { "content-type": "image/png", "cache-control": "public, max-age=3600" }, body };
  };
  server.route("GET", "/:name/thumb", ({ params }) => png("avatars", pick(avatars, params.name!)));
  server.route("GET", "/KickBadges/:file", ({ params }) => png("badges", pick(badges, params.file!)));
  server.route("GET", "/emotes/:name/:size", ({ params }) => png("emotes", pick(emotes, params.name!)));
  const services = Object.fromEntries(
    Object.entries(CHAT_IMAGE_HOSTS).map(([service, host]) => [service, server.origin(host)]),
  ) as ChatImages["services"];
  return { server, services, served: () => ({ ...counts }) };
}
