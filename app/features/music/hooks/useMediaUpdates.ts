import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import { cropCover } from "~/features/music/lib/cropCover";
import { type MediaRecord, parseMediaUpdate } from "~/features/music/lib/mediaRecords";
import { songApi, songHistoryQuery } from "~/features/music/lib/songApi";
import { usePlayerStore } from "~/features/music/stores/usePlayerStore";
import { useSongStore } from "~/features/music/stores/useSongStore";
import { listen, type UnlistenFn } from "~/lib/shell/event";
import { useThrottle } from "./useThrottle";

const PROGRESS_WINDOW_MS = 1_000;

// Follows the selected media player: every "media-update" adds the players it names, the selected one's
// progress goes to the service at most once a second, and each new song is shown and entered in the song
// history. Runs while the signed-in pages are shown.
export function useMediaUpdates() {
  const queryClient = useQueryClient();
  const uploadProgress = useThrottle(songApi.updateSongProgress, PROGRESS_WINDOW_MS);

  useEffect(() => {
    let mounted = true;
    // The song last treated as new; each mount reports the playing song once more.
    let lastReported: { title: string; artist: string } | undefined;

    async function handle(payload: unknown) {
      const records = parseMediaUpdate(payload);
      if (!records) return;
      const players = usePlayerStore.getState();
      for (const record of records) usePlayerStore.getState().addKnownPlayer(record.app);
      const record = records.find((candidate) => candidate.app === players.selectedPlayer);
      if (!record?.name || !record.artist || !record.cover) return;
      const { name, artist, cover, duration, position, isPlaying } = record as Required<MediaRecord>;
      uploadProgress({ songLength: duration, playHead: position, paused: !isPlaying });
      const { setSong } = useSongStore.getState();
      if (lastReported?.title === name && lastReported.artist === artist) {
        setSong({ position, duration, isPlaying });
        return;
      }
      // Set before the first wait, so that a record arriving during the crop counts as the same song.
      lastReported = { title: name, artist };
      const cropped = await cropCover(cover);
      if (!mounted) return;
      setSong({ name, artist, cover: cropped, duration, position, isPlaying });
      songApi
        .reportSong({ title: name, artist, cover: cropped, app: record.app })
        .then(() => queryClient.invalidateQueries({ queryKey: songHistoryQuery.queryKey }))
        .catch(() => {});
    }

    // Events wait for the stored players: the stored list replaces the current one whole and would lose
    // a player added before. Only the latest waiting event is handled once the read has settled.
    let waiting: { payload: unknown } | undefined;
    void usePlayerStore.readSettled.then(() => {
      if (mounted && waiting) void handle(waiting.payload);
      waiting = undefined;
    });

    let unlisten: UnlistenFn | undefined;
    listen<unknown>("media-update", ({ payload }) => {
      if (!mounted) return;
      if (usePlayerStore.hasReadSettled()) void handle(payload);
      else waiting = { payload };
    })
      .then((stop) => {
        // An unmount before the listener existed still removes it, or a remount would hear every event twice.
        if (mounted) unlisten = stop;
        else stop();
      })
      .catch(() => {});
    return () => {
      mounted = false;
      unlisten?.();
    };
  }, [queryClient, uploadProgress]);
}
