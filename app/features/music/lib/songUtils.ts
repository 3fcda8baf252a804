import { address, path } from "~/lib/net/address";
import { nonEmpty } from "~/lib/net/nonEmpty";
import { serviceAddress } from "~/lib/net/services";
import { fetch } from "~/lib/shell/http";
import { songHashOf } from "./songHash";

// The authenticated fetch of the Moravel API (adds the token, takes a rotated one).
export type AuthFetch = (
  url: string,
  init?: { method?: string; headers?: Record<string, string>; body?: BodyInit | null },
) => Promise<Response>;

export interface ProgressBody {
  songLength: number;
  playHead: number;
  paused: boolean;
}

export interface ReportedSong {
  title: string;
  artist: string;
  // Base64 of the (cropped) cover, sent as a plain text field when the service lacks it.
  cover: string;
  app: string;
}

// One entry of the user's song history, with the API's own field names.
export interface SongHistoryEntry {
  ID: string | number;
  Title: string;
  Artist: string;
  CoverHash: string;
}

const api = (builtPath: string) => address(serviceAddress("moravel_api"), builtPath);

// The music requests of the Moravel API. Statuses are not examined where the service's answer is read
// as it comes (progress, the hash check, history creation).
export function createSongUtils(authFetch: AuthFetch) {
  async function updateSongProgress(body: ProgressBody): Promise<void> {
    try {
      await authFetch(api("/api/v2/music/current"), {
        method: "PATCH",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ songLength: body.songLength, playHead: body.playHead, paused: body.paused }),
      });
    } catch (error) {
      console.error("Failed to update song progress:", error);
    }
  }

  // Without the token; any failure reads as "not known", so the cover itself is sent.
  async function isCoverKnown(hash: string): Promise<boolean> {
    try {
      const response = await fetch(api(path`/api/v2/music/checkHash/${nonEmpty(hash)}`));
      const answer = (await response.json()) as { status?: unknown } | null;
      return answer?.status === "success";
    } catch {
      return false;
    }
  }

  async function createSongHistory(song: ReportedSong, hash: string, known: boolean): Promise<unknown> {
    const form = new FormData();
    form.append("title", song.title);
    form.append("artist", song.artist);
    form.append("app", song.app);
    if (known) form.append("coverHash", hash);
    else form.append("cover", song.cover);
    const response = await authFetch(api("/api/v2/music/history/create"), { method: "POST", body: form });
    return response.json();
  }

  async function reportSong(song: ReportedSong): Promise<unknown> {
    const hash = await songHashOf(song.title, song.artist, song.app);
    return createSongHistory(song, hash, await isCoverKnown(hash));
  }

  async function getSongHistory(): Promise<SongHistoryEntry[]> {
    const response = await authFetch(api("/api/v2/music/history/me"));
    const answer = (await response.json()) as { data?: unknown } | null;
    if (!Array.isArray(answer?.data)) throw new Error("the song history answer has no data list");
    return answer.data as SongHistoryEntry[];
  }

  // Settles when the request has completed, whatever its status.
  async function deleteSongHistory(id: string | number): Promise<void> {
    await authFetch(api(path`/api/v2/music/history/${nonEmpty(id)}`), { method: "DELETE" });
  }

  return { updateSongProgress, isCoverKnown, createSongHistory, reportSong, getSongHistory, deleteSongHistory };
}
