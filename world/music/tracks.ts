// The five songs of the world's media player: short, so that a person watching sees it move on, each with
// the two colours and the mark of its cover.
export type CoverMark = "sun" | "rings" | "stripes" | "grid" | "wave";

export interface WorldTrack {
  title: string;
  artist: string;
  seconds: number;
  cover: { from: [number, number, number]; to: [number, number, number]; mark: CoverMark };
}

export const WORLD_TRACKS: readonly WorldTrack[] = [
  {
    title: "Harbour Lights",
    artist: "Mira Vale",
    seconds: 48,
    cover: { from: [255, 94, 98], to: [255, 195, 113], mark: "sun" },
  },
  {
    title: "Paper Satellites",
    artist: "The Quiet Hours",
    seconds: 41,
    cover: { from: [36, 59, 85], to: [20, 30, 48], mark: "rings" },
  },
  {
    title: "Slow Tide",
    artist: "Juno Park",
    seconds: 55,
    cover: { from: [17, 153, 142], to: [56, 239, 125], mark: "wave" },
  },
  {
    title: "Neon Orchard",
    artist: "Kite & Ember",
    seconds: 44,
    cover: { from: [142, 45, 226], to: [74, 0, 224], mark: "grid" },
  },
  {
    title: "Last Train North",
    artist: "Odile Marsh",
    seconds: 52,
    cover: { from: [238, 156, 167], to: [255, 221, 225], mark: "stripes" },
  },
];
