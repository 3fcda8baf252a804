import { create } from "zustand";

// The song that the selected player plays, as the music views show it. In memory only: it outlasts a
// logout (the layout's unmount) but not the program.
export interface Song {
  name: string;
  artist: string;
  // Base64 of a PNG or JPEG image without prefix; "" when there is none.
  cover: string;
  position: number;
  duration: number;
  isPlaying: boolean;
}

export interface AccentColor {
  r: number;
  g: number;
  b: number;
  a: number;
}

export interface SongState {
  song: Song;
  accentColor: AccentColor;
  setSong: (fields: Partial<Song>) => void;
  setAccentColor: (color: AccentColor) => void;
}

export const noSong: Song = {
  name: "Nothing Playing",
  artist: "No one",
  cover: "",
  position: 0,
  duration: 0,
  isPlaying: false,
};

export const useSongStore = create<SongState>()((set) => ({
  song: noSong,
  accentColor: { r: 0, g: 0, b: 0, a: 0 },
  setSong: (fields) => set((state) => ({ song: { ...state.song, ...fields } })),
  setAccentColor: (accentColor) => set({ accentColor }),
}));
