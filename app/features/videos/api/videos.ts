import { queryOptions } from "@tanstack/react-query";
import { videoDuration } from "~/features/videos/lib/duration";
import { httpsAddress } from "~/features/videos/lib/httpsAddress";
import { isRecord, type JsonRecord } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";

// The user's own past broadcasts and clips from Kick's public web API, read field by field: a missing
// or mistyped text reads "", a preview that is not https is dropped, and an answer of another shape is
// no list at all (null).

export interface KickVod {
  id: string;
  thumbnail?: string;
  title: string;
  createdAt: string;
  source: string;
  duration: number;
}

export interface KickClip {
  id: string;
  thumbnail?: string;
  title: string;
  creator: string;
  url: string;
  duration: number;
}

const fields = (value: unknown): JsonRecord => (isRecord(value) ? value : {});
const text = (value: unknown) => (typeof value === "string" ? value : "");
const key = (value: unknown, place: number) =>
  typeof value === "string" || typeof value === "number" ? String(value) : `#${place}`;

export function readVods(body: unknown): KickVod[] | null {
  if (!Array.isArray(body)) return null;
  return body.map((element, place) => {
    const vod = fields(element);
    return {
      id: key(vod.id, place),
      thumbnail: httpsAddress(fields(vod.thumbnail).src),
      title: text(vod.session_title),
      createdAt: text(vod.created_at),
      source: text(vod.source),
      duration: videoDuration(vod.duration),
    };
  });
}

export function readClips(body: unknown): KickClip[] | null {
  const clips = fields(body).clips;
  if (!Array.isArray(clips)) return null;
  return clips.map((element, place) => {
    const clip = fields(element);
    return {
      id: key(clip.id, place),
      thumbnail: httpsAddress(clip.thumbnail_url),
      title: text(clip.title),
      creator: text(fields(clip.creator).username),
      url: text(clip.clip_url),
      duration: videoDuration(clip.duration),
    };
  });
}

// The web view's own fetch, with no token and no extra headers; the status is not looked at.
async function channelList(slug: string, list: "videos" | "clips"): Promise<unknown> {
  const response = await fetch(address(serviceAddress("kick_api"), path`/api/v2/channels/${slug}/${list}`));
  return response.json();
}

export const fetchVods = async (slug: string) => readVods(await channelList(slug, "videos"));
export const fetchClips = async (slug: string) => readClips(await channelList(slug, "clips"));

export const vodsQuery = (slug: string) =>
  queryOptions({ queryKey: ["vods", slug], queryFn: () => fetchVods(slug), enabled: slug !== "" });

export const clipsQuery = (slug: string) =>
  queryOptions({ queryKey: ["clips", slug], queryFn: () => fetchClips(slug), enabled: slug !== "" });
