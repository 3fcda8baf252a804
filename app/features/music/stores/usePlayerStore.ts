import { persistedStore, shallowMerge } from "~/stores/StoreFileStorage";

// The media players seen so far (application ids, first seen first; never removed) and the one whose
// songs are shown and reported ("" for none, as at the first start).
export interface PlayerState {
  knownPlayers: string[];
  selectedPlayer: string;
  addKnownPlayer: (id: string) => void;
  setSelectedPlayer: (id: string) => void;
}

const isTextList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((item) => typeof item === "string");

// A stored member of the wrong shape (a hand-edited or damaged file) is dropped, so its built-in value stays.
export function mergeStoredPlayers(stored: unknown, current: PlayerState): PlayerState {
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return current;
  const checked: Record<string, unknown> = { ...stored };
  if ("knownPlayers" in checked && !isTextList(checked.knownPlayers)) delete checked.knownPlayers;
  if ("selectedPlayer" in checked && typeof checked.selectedPlayer !== "string") delete checked.selectedPlayer;
  return shallowMerge(checked, current);
}

export const createPlayerStore = () =>
  persistedStore<PlayerState>(
    "player-store.json",
    "player-store",
    (set) => ({
      knownPlayers: [],
      selectedPlayer: "",
      addKnownPlayer: (id) =>
        set((state) => (state.knownPlayers.includes(id) ? state : { knownPlayers: [...state.knownPlayers, id] })),
      setSelectedPlayer: (selectedPlayer) => set({ selectedPlayer }),
    }),
    { merge: mergeStoredPlayers },
  );

export const usePlayerStore = createPlayerStore();
