// The parts that fill the world's stand-ins, each with the host names its services use.
import { CHAT_HOSTS, startWorldChat } from "./chat/chat";
import { MUSIC_HOSTS, startWorldMusic } from "./music/music";
import type { WorldContext, WorldPart } from "./part";
import { startWorldVideos, VIDEO_HOSTS } from "./videos/videos";

export interface WorldPartEntry {
  hosts: string[];
  start(context: WorldContext): Promise<WorldPart>;
}

export const WORLD_PARTS: WorldPartEntry[] = [
  { hosts: CHAT_HOSTS, start: startWorldChat },
  { hosts: MUSIC_HOSTS, start: startWorldMusic },
  { hosts: VIDEO_HOSTS, start: startWorldVideos },
];
