import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "~/components/ui/select";
import { playerName } from "~/features/music/lib/playerNames";
import { usePlayerStore } from "~/features/music/stores/usePlayerStore";

export function PlayerSelect() {
  const knownPlayers = usePlayerStore((state) => state.knownPlayers);
  const selectedPlayer = usePlayerStore((state) => state.selectedPlayer);
  const setSelectedPlayer = usePlayerStore((state) => state.setSelectedPlayer);
  return (
    <Select value={selectedPlayer} onValueChange={setSelectedPlayer}>
      <SelectTrigger aria-label="Player" className="bg-background/40">
        <SelectValue placeholder="Select a player" />
      </SelectTrigger>
      <SelectContent>
        {knownPlayers
          .filter((id) => id !== "")
          .map((id) => (
            <SelectItem key={id} value={id}>
              {playerName(id)}
            </SelectItem>
          ))}
      </SelectContent>
    </Select>
  );
}
