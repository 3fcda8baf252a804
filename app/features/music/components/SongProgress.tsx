import type { AccentColor } from "~/features/music/stores/useSongStore";
import { formatTime } from "./formatTime";

// Position, bar and duration; shown only for a song with a duration.
export function SongProgress({
  position,
  duration,
  accent,
}: {
  position: number;
  duration: number;
  accent: AccentColor;
}) {
  if (!(duration > 0)) return null;
  const filled = Math.min(1, Math.max(0, position / duration)) * 100;
  return (
    <div className="flex items-center gap-2 text-xs text-foreground/70">
      <span>{formatTime(position)}</span>
      <div className="h-[3px] flex-1 overflow-hidden rounded-full bg-muted">
        <div
          data-testid="song-progress"
          className="h-full rounded-full"
          style={{ width: `${filled}%`, backgroundColor: `rgba(${accent.r}, ${accent.g}, ${accent.b}, ${accent.a})` }}
        />
      </div>
      <span>{formatTime(duration)}</span>
    </div>
  );
}
