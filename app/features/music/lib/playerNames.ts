// Display names of media players, by a text that their application id contains (case-sensitive), in the
// order searched. Ids that match none (the MPRIS bus names on Linux, for one) are shown unchanged.
export const playerNames: readonly (readonly [key: string, name: string])[] = [
  ["Spotify.exe", "Spotify"],
  ["SpotifyAB", "Spotify (Windows Store)"],
  ["CiderEA", "Cider"],
  ["AppleMusic", "Apple Music"],
  ["MediaPlayer", "Media Player"],
  ["MoviesTV", "Movies & TV"],
  ["TheBrowserCompany", "Arc Browser"],
  ["ZuneMusic", "Windows Media Player"],
];

export function playerName(id: string): string {
  return playerNames.find(([key]) => id.includes(key))?.[1] ?? id;
}
