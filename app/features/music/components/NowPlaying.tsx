import { useEffect } from "react";
import { mergeClassNames } from "~/components/ui/utils";
import { getVibrantColor } from "~/features/music/lib/vibrantColor";
import { useSongStore } from "~/features/music/stores/useSongStore";
import { Artwork } from "./Artwork";
import { PlayerSelect } from "./PlayerSelect";
import { ShareButton } from "./ShareButton";
import { SongHistory } from "./SongHistory";
import { SongProgress } from "./SongProgress";

// Takes the accent colour from the cover whenever the cover changes; an undecodable cover leaves it.
function useAccentColor(cover: string) {
  useEffect(() => {
    if (!cover) return;
    let current = true;
    void getVibrantColor(cover).then((color) => {
      if (current && color) useSongStore.getState().setAccentColor({ r: color.r, g: color.g, b: color.b, a: 1 });
    });
    return () => {
      current = false;
    };
  }, [cover]);
}

// The playing song; the full form adds the player choice, the share button and the history.
export function NowPlaying({ showHistory = true, className }: { showHistory?: boolean; className?: string }) {
  const song = useSongStore((state) => state.song);
  const accent = useSongStore((state) => state.accentColor);
  useAccentColor(song.cover);
  return (
    <>
      <div className="sticky top-0 z-10">
        <div
          className={mergeClassNames("relative isolate overflow-hidden rounded-t-md bg-foreground/5 p-3", className)}
        >
          <Artwork
            cover={song.cover}
            className="pointer-events-none absolute inset-0 -z-10 h-full w-full scale-[1.4] opacity-30 blur-[40px] saturate-200 brightness-150"
          />
          <div id="NowPlaying" className="flex h-[100px] items-center gap-3 rounded-md bg-background/40 p-2 shadow-lg">
            <Artwork cover={song.cover} className="aspect-square h-full shrink-0 rounded-md" />
            <div className="flex min-w-0 flex-1 flex-col gap-1">
              <span className="truncate text-lg font-bold">{song.name}</span>
              <span className="truncate text-sm text-foreground/80">{song.artist || "Nothing Playing"}</span>
              <SongProgress position={song.position} duration={song.duration} accent={accent} />
            </div>
          </div>
          {showHistory && (
            <div className="mt-3 flex items-center gap-2">
              <PlayerSelect />
              <ShareButton />
            </div>
          )}
        </div>
      </div>
      {showHistory && <SongHistory />}
    </>
  );
}
