import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { MPRIS_PLAYER } from "../../fakes/desktop/programs";
import { addMusicRoutes } from "../../fakes/moravel/music";
import { addCoverRoute } from "../../fakes/pictures/cdn";
import type { WorldContext, WorldPart } from "../part";
import { drawCover } from "./covers";
import { WORLD_TRACKS } from "./tracks";

// The local world's music: a media player on the world's session bus playing five songs with covers by
// itself, the Moravel music routes the program reports them to, and the CDN's covers of the song history.
// The first run finds the player selected, so the Music page shows it at once.

// The player's bus name is org.mpris.MediaPlayer2.<this>; the program shows it as the player's id.
export const WORLD_PLAYER = "SabloWorld";

// The covers are files the media library reads, and the history's covers come from the world's CDN.
export const MUSIC_HOSTS: string[] = [];

// The music page's player store ("player-store.json", key "player-store") as the program writes it, with
// `player` known and selected.
export function playerStoreFile(player: string): Record<string, string> {
  const state = { knownPlayers: [player], selectedPlayer: player };
  return { "player-store": JSON.stringify({ json: JSON.stringify({ state, version: 0 }) }) };
}

// The playlist file of the player's playlist mode, its covers drawn beside it in `folder`.
export function writePlaylist(folder: string): string {
  mkdirSync(folder, { recursive: true });
  const lines = WORLD_TRACKS.map((track, place) => {
    const cover = join(folder, `cover-${place + 1}.png`);
    writeFileSync(cover, drawCover(track.cover));
    return [track.title, track.artist, track.seconds, pathToFileURL(cover).href].join("\t");
  });
  const playlist = join(folder, "playlist.tsv");
  writeFileSync(playlist, `${lines.join("\n")}\n`);
  return playlist;
}

export async function startWorldMusic(context: WorldContext): Promise<WorldPart> {
  const playlist = writePlaylist(join(context.folder, "music"));
  const music = addMusicRoutes(context.api);
  addCoverRoute(context.cdn, (hash) => music.covers.get(hash));
  const player = context.spawn("music-player", MPRIS_PLAYER, ["--playlist", playlist, WORLD_PLAYER], {
    commandPipes: true,
  });
  const said = await player.readLine(1, 10_000).catch((error: Error) => error.message);
  if (said !== "ready") throw new Error(`the music player did not start: ${said}`);
  context.say(`music: ${WORLD_PLAYER} plays ${WORLD_TRACKS.length} songs on the world's session bus`);
  return {
    services: {},
    firstRun: { "player-store.json": playerStoreFile(WORLD_PLAYER) },
    stop: () => player.stop(),
  };
}
