import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { KickVideos } from "../../fakes/kick/videos";
import { ConverterArchive } from "../../fakes/videos/converter_archive";
import { serveHlsFolder } from "../../fakes/videos/hls_host";
import { CDN_HOST, type WorldContext, type WorldPart } from "../part";
import { BROADCASTS, CLIPS, type WorldVideo } from "./catalogue";
import {
  BROADCAST_QUALITIES,
  CLIP_QUALITIES,
  makeStreams,
  masterPlaylist,
  mediaPlaylist,
  thumbnailOf,
} from "./streams";

// The local world's videos: the signed-in streamer's past broadcasts and clips on Kick's lists, their
// streams (real video, made once and kept in the world's folder) on an HLS host, their thumbnails on the
// CDN, and the converter archive, a ZIP of the machine's ffmpeg whose digest the program checks.

export const HLS_HOST = "hls.mv.localhost";
export const ARCHIVE_HOST = "ffmpeg.mv.localhost";
// The CDN's name in the thumbnails' addresses.
export const VIDEO_HOSTS = [HLS_HOST, ARCHIVE_HOST, CDN_HOST];

// The program fetches 20 segments at a time: a broadcast of some 45 segments of two seconds then takes a
// few seconds to download, so that its progress can be seen.
const SEGMENT_DELAY_MS = 700;

// The converter that the archive holds and the streams are made with.
const FFMPEG = "/usr/bin/ffmpeg";

const ORDERS = [
  ...BROADCASTS.map((video) => ({ video, qualities: BROADCAST_QUALITIES })),
  ...CLIPS.map((video) => ({ video, qualities: CLIP_QUALITIES })),
];

// Kick's list entries of the world's videos, their addresses on the given hosts.
export function kickLists(hls: string, cdn: string) {
  const thumbnail = (video: WorldVideo) => `${cdn}/videos/thumbnails/${video.id}.jpg`;
  const videos = BROADCASTS.map((video, place) => ({
    id: place + 1,
    session_title: video.title,
    created_at: video.createdAt,
    source: `${hls}/${video.id}/${masterPlaylist}`,
    duration: video.seconds * 1000,
    thumbnail: { src: thumbnail(video) },
  }));
  const clips = CLIPS.map((video) => ({
    id: video.id,
    title: video.title,
    creator: { username: video.creator },
    clip_url: `${hls}/${video.id}/${mediaPlaylist(CLIP_QUALITIES[0]!)}`,
    duration: video.seconds * 1000,
    thumbnail_url: thumbnail(video),
  }));
  return { videos, clips: { clips } };
}

export async function startWorldVideos(context: WorldContext): Promise<WorldPart> {
  if (!existsSync(FFMPEG)) throw new Error(`ffmpeg is missing: ${FFMPEG} makes the videos and is their converter`);
  const folder = join(context.folder, "videos");
  const started = Date.now();
  const made = await makeStreams(folder, ORDERS);
  if (made > 0)
    context.say(`videos: made ${made} videos with ffmpeg in ${((Date.now() - started) / 1000).toFixed(1)} s`);

  const thumbnails = new Map(ORDERS.map(({ video }) => [`${video.id}.jpg`, readFileSync(thumbnailOf(folder, video))]));
  context.cdn.route("GET", "/videos/thumbnails/:name", (request) => {
    const picture = thumbnails.get(request.params.name!);
    return picture
      ? { headers: { "content-type": "image/jpeg" }, body: picture }
      : { status: 404, body: "no such thumbnail" };
  });

  const hls = await serveHlsFolder(folder, context.certificates, { segmentDelayMs: SEGMENT_DELAY_MS });
  const archive = await ConverterArchive.start(context.certificates, ARCHIVE_HOST).catch(async (error: unknown) => {
    await hls.close();
    throw error;
  });
  // The lists are the channel's that the Videos pages ask for: the user's Kick account, as they find it.
  const slug = context.api.user.Accounts.find((account) => account.Provider === "kick")?.Slug;
  if (slug) {
    const lists = kickLists(hls.origin(HLS_HOST), context.cdn.origin(CDN_HOST));
    const kick = new KickVideos(context.kick.server);
    kick.videos.set(slug, lists.videos);
    kick.clips.set(slug, lists.clips);
  } else {
    context.say("videos: the world's user has no Kick account, so the Videos pages list nothing");
  }
  return {
    services: archive.services(),
    stop: async () => {
      await Promise.all([hls.close(), archive.close()]);
    },
  };
}
