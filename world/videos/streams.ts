import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { WorldVideo } from "./catalogue";

// The videos' streams, made once with the machine's ffmpeg into the world's folder and kept there: each
// video in a folder of its own (HLS playlists and MPEG-TS segments, one folder per quality) with a
// thumbnail taken from its own picture. A video is made again only when its recipe changed; it is made
// under another name and renamed into place, so a run cut short leaves no half-made video to reuse.

const run = promisify(execFile);

export interface Quality {
  name: string;
  width: number;
  height: number;
  videoRate: string;
}

// Small sizes and the fastest preset keep the first run short.
export const BROADCAST_QUALITIES: readonly Quality[] = [
  { name: "360p", width: 640, height: 360, videoRate: "800k" },
  { name: "240p", width: 426, height: 240, videoRate: "400k" },
  { name: "144p", width: 256, height: 144, videoRate: "200k" },
];
export const CLIP_QUALITIES: readonly Quality[] = BROADCAST_QUALITIES.slice(0, 1);

const FRAME_RATE = 15;
const THUMBNAIL = "thumbnail.jpg";
const RECIPE = "recipe.json";

export interface StreamOrder {
  video: WorldVideo;
  qualities: readonly Quality[];
}

// Where a made video's files are, relative to its folder.
export const masterPlaylist = "master.m3u8";
export const mediaPlaylist = (quality: Quality) => `${quality.name}/index.m3u8`;

// The picture: the video's background, two bars crossing it, its title, the running time and a bar that
// fills as it plays; the sound a soft tone. Drawn once at the largest size and scaled for the others.
function pictureFilter({ video, qualities }: StreamOrder): string {
  const [background, bars] = video.colours;
  const [largest] = qualities;
  const text = "fontcolor=white:shadowcolor=black@0.5:shadowx=2:shadowy=2:x=(w-tw)/2";
  const scene = [
    `color=c=${background}:s=${largest!.width}x${largest!.height}:r=${FRAME_RATE}:d=${video.seconds}`,
    `drawbox=x='mod(t*90,iw+220)-220':y=ih*0.68:w=220:h=ih/9:color=${bars}:t=fill`,
    `drawbox=x='iw-mod(t*55,iw+160)':y=ih/6:w=160:h=ih/15:color=${bars}@0.6:t=fill`,
    `drawbox=x=0:y=ih-6:w='iw*t/${video.seconds}':h=6:color=white@0.8:t=fill`,
    // The title from a file beside the output, so that no title needs the filter syntax's escaping.
    `drawtext=textfile=title.txt:expansion=none:fontsize=h/11:y=h/2-h/8:${text}`,
    `drawtext=text='%{pts\\:hms}':fontsize=h/17:y=h/2+h/20:${text}`,
  ].join(",");
  const scaled = qualities
    .slice(1)
    .map((quality, place) => `[s${place + 1}]scale=${quality.width}:${quality.height}[v${place + 1}]`);
  const labels = qualities.map((_, place) => (place === 0 ? "[v0]" : `[s${place}]`)).join("");
  return [`${scene},split=${qualities.length}${labels}`, ...scaled].join(";");
}

function ffmpegArgs(order: StreamOrder): string[] {
  const { video, qualities } = order;
  const variants = qualities.flatMap((quality, place) => [
    "-map",
    `[v${place}]`,
    "-map",
    "0:a",
    `-b:v:${place}`,
    quality.videoRate,
  ]);
  const streamMap = qualities.map((quality, place) => `v:${place},a:${place},name:${quality.name}`).join(" ");
  return [
    "-hide_banner",
    "-loglevel",
    "error",
    "-y",
    "-filter_complex",
    pictureFilter(order),
    "-f",
    "lavfi",
    "-i",
    `sine=frequency=196:beep_factor=2:sample_rate=22050:duration=${video.seconds},volume=0.2`,
    ...variants,
    "-c:v",
    "libx264",
    "-preset",
    "ultrafast",
    "-g",
    String(2 * FRAME_RATE),
    "-sc_threshold",
    "0",
    "-c:a",
    "aac",
    "-b:a",
    "48k",
    "-ac",
    "1",
    "-f",
    "hls",
    "-hls_time",
    "2",
    "-hls_playlist_type",
    "vod",
    "-var_stream_map",
    streamMap,
    ...(qualities.length > 1 ? ["-master_pl_name", masterPlaylist] : []),
    "-hls_segment_filename",
    "%v/segment%d.ts",
    "%v/index.m3u8",
  ];
}

const recipeOf = (order: StreamOrder) => JSON.stringify({ ...order, args: ffmpegArgs(order) });

function isMade(folder: string, order: StreamOrder): boolean {
  try {
    return readFileSync(join(folder, RECIPE), "utf8") === recipeOf(order);
  } catch {
    return false;
  }
}

async function makeVideo(folder: string, order: StreamOrder): Promise<void> {
  const making = `${folder}.making`;
  rmSync(making, { recursive: true, force: true });
  mkdirSync(making, { recursive: true });
  writeFileSync(join(making, "title.txt"), order.video.title);
  await run("ffmpeg", ffmpegArgs(order), { cwd: making, timeout: 300_000 });
  const at = String(Math.min(10, order.video.seconds / 3));
  await run(
    "ffmpeg",
    [
      "-hide_banner",
      "-loglevel",
      "error",
      "-y",
      "-ss",
      at,
      "-i",
      mediaPlaylist(order.qualities[0]!),
      "-frames:v",
      "1",
      THUMBNAIL,
    ],
    { cwd: making, timeout: 60_000 },
  );
  writeFileSync(join(making, RECIPE), recipeOf(order));
  rmSync(folder, { recursive: true, force: true });
  renameSync(making, folder);
}

// Makes what is missing of `orders` below `folder` (a few at a time) and gives how many were made.
export async function makeStreams(folder: string, orders: readonly StreamOrder[]): Promise<number> {
  const missing = orders.filter((order) => !isMade(join(folder, order.video.id), order));
  const workers = Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));
  const queue = [...missing];
  await Promise.all(
    Array.from({ length: workers }, async () => {
      for (let order = queue.shift(); order; order = queue.shift())
        await makeVideo(join(folder, order.video.id), order);
    }),
  );
  return missing.length;
}

export const thumbnailOf = (folder: string, video: WorldVideo) => join(folder, video.id, THUMBNAIL);
