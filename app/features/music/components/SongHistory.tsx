import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Button } from "~/components/ui/button";
import { Icon } from "~/components/ui/icon";
import { trash } from "~/components/ui/icons";
import { RemoteImage } from "~/components/ui/image";
import { songApi, songHistoryQuery } from "~/features/music/lib/songApi";
import type { SongHistoryEntry } from "~/features/music/lib/songUtils";
import { path } from "~/lib/net/address";
import { imageAddress } from "~/lib/net/imageAddress";
import { nonEmpty } from "~/lib/net/nonEmpty";

const coverOf = (entry: SongHistoryEntry) =>
  imageAddress("moravel_cdn", () => path`/song/covers/${nonEmpty(entry.CoverHash)}` + ".png");

function HistoryRow({ entry, onDelete }: { entry: SongHistoryEntry; onDelete: () => void }) {
  const cover = coverOf(entry);
  return (
    <li className="flex items-center gap-3 rounded-md bg-foreground/5 p-2">
      {cover ? (
        <RemoteImage
          src={cover}
          alt="Artwork"
          className="h-10 w-10 shrink-0 rounded-md object-cover"
          fallback={<div className="h-10 w-10 shrink-0" />}
        />
      ) : (
        <div className="h-10 w-10 shrink-0" />
      )}
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="truncate text-lg font-bold">{entry.Title}</span>
        <span className="truncate text-sm text-muted-foreground">{entry.Artist}</span>
      </div>
      <Button
        variant="destructiveOutline"
        size="icon"
        aria-label="Delete"
        className="h-8 w-8 shrink-0"
        onClick={onDelete}
      >
        <Icon path={trash} size={16} />
      </Button>
    </li>
  );
}

// The user's song history as the service sends it; a failed reload keeps the list last loaded.
export function SongHistory() {
  const queryClient = useQueryClient();
  const { data = [] } = useQuery(songHistoryQuery);
  const remove = (entry: SongHistoryEntry) =>
    songApi
      .deleteSongHistory(entry.ID)
      .then(() => queryClient.invalidateQueries({ queryKey: songHistoryQuery.queryKey }))
      .catch(() => {});
  return (
    <ul aria-label="Song history" className="flex flex-col gap-2 p-3">
      {data.map((entry) => (
        <HistoryRow key={entry.ID} entry={entry} onDelete={() => void remove(entry)} />
      ))}
    </ul>
  );
}
