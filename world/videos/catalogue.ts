// The signed-in streamer's past broadcasts and clips in the local world: what Kick's lists say of each,
// and what its made stream shows (the colours of its picture). Broadcasts come in several qualities,
// clips in one, as on Kick.
export interface WorldVideo {
  // The folder of its stream under the world's videos folder, and its id on Kick.
  id: string;
  title: string;
  seconds: number;
  // Two colours of its picture: the background and the moving bars.
  colours: [string, string];
}

export interface WorldBroadcast extends WorldVideo {
  createdAt: string;
}

export interface WorldClip extends WorldVideo {
  creator: string;
}

export const BROADCASTS: readonly WorldBroadcast[] = [
  {
    id: "vod-1",
    title: "Late night speedruns",
    createdAt: "2026-12-14 21:00:00",
    seconds: 90,
    colours: ["0x1d2b64", "0xf107a3"],
  },
  {
    id: "vod-2",
    title: "Cozy Sunday chat & chill",
    createdAt: "2026-12-13 16:30:00",
    seconds: 75,
    colours: ["0x2d4a22", "0xf2c14e"],
  },
  {
    id: "vod-3",
    title: "Community game night",
    createdAt: "2026-12-11 19:15:00",
    seconds: 105,
    colours: ["0x3b1f4a", "0x0fa3b1"],
  },
];

export const CLIPS: readonly WorldClip[] = [
  { id: "clip-1", title: "That jump though", creator: "pixelpilot", seconds: 60, colours: ["0x5c1a1a", "0xffd166"] },
  { id: "clip-2", title: "Chat saves the run", creator: "mossy_owl", seconds: 62, colours: ["0x123c69", "0xee4c7c"] },
  { id: "clip-3", title: "Unexpected boss music", creator: "lumen", seconds: 66, colours: ["0x24313f", "0x7ae582"] },
  { id: "clip-4", title: "Raid incoming!", creator: "tidewalker", seconds: 70, colours: ["0x40214d", "0xff8c42"] },
];
