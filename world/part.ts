// What one part of the local world (chat, music, videos) is given and gives back. The world starts the
// shared stand-ins, hands them to each part, and writes every part's services into the program's test
// configuration.
import type { Desktop } from "../fakes/desktop/desktop";
import type { KickFake } from "../fakes/kick/kick";
import type { MoravelApi } from "../fakes/moravel/api";
import { CHAT_IMAGE_HOSTS } from "../fakes/pictures/chat_images";
import type { Certificates } from "../fakes/server/certificates";
import type { FakeServer } from "../fakes/server/fake_server";
import type { Child } from "../fakes/server/processes";

// The host names, on the world's certificate, under which the shared stand-ins are reached.
export const AVATAR_HOST = CHAT_IMAGE_HOSTS.moravel_avatar;
export const CDN_HOST = CHAT_IMAGE_HOSTS.moravel_cdn;

// The services that the shared stand-ins answer for: Kick's web API and chat, and Moravel's pictures.
export function sharedServices(kick: KickFake, cdn: FakeServer): Record<string, string> {
  return {
    ...kick.services(),
    moravel_avatar: cdn.origin(AVATAR_HOST),
    moravel_cdn: cdn.origin(CDN_HOST),
  };
}

export interface WorldContext {
  // The world's own folder (build/world), kept between runs: made media, the program's profile.
  folder: string;
  // One certificate for every host of the world (WORLD_HOSTS), made at start.
  certificates: Certificates;
  // The Moravel API stand-in; a part adds its route groups to `api.server`.
  api: MoravelApi;
  // Kick's web API and chat (one server: channels, chat history, videos and clips, Pusher).
  kick: KickFake;
  // Pictures (avatars, badges, emotes, covers, thumbnails): a part adds its routes; `cdn.origin(host)`.
  cdn: FakeServer;
  // Starts a program on the world's desktop (its session bus and folders); it is stopped with the world.
  spawn(name: string, command: string, args: string[], pipes?: { commandPipes?: boolean }): Child;
  // One line on the terminal, as the world's own.
  say(line: string): void;
}

// The context the parts share: the stand-ins' certificate, Moravel API and Kick, the pictures' server, and
// the desktop the parts' programs start on.
export function worldContext(
  folder: string,
  shared: Pick<WorldContext, "certificates" | "api" | "kick" | "cdn">,
  desktop: Desktop,
  say: (line: string) => void,
): WorldContext {
  return {
    folder,
    ...shared,
    spawn: (name, command, args, pipes = {}) => desktop.spawn(name, command, args, {}, pipes),
    say,
  };
}

export interface WorldPart {
  // Service name (config/services.json) -> base address, for the program's test configuration.
  services: Record<string, string>;
  // Store files (by file name, in the program's application data folder) that the first run finds; a
  // later run keeps what the program wrote.
  firstRun?: Record<string, unknown>;
  stop(): Promise<void>;
}
