import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { extname, join } from "node:path";
import type { Certificates } from "../server/certificates";
import { FakeServer } from "../server/fake_server";

// A stream made once per host with Debian's ffmpeg: H.264 video and AAC audio in MPEG-TS segments of
// about one second, with the media playlist that the hls muxer writes.
function makeStream(dir: string, seconds: number): { playlist: string; segments: Map<string, Buffer> } {
  mkdirSync(dir, { recursive: true });
  execFileSync(
    "ffmpeg",
    [
      "-hide_banner",
      "-loglevel",
      "error",
      "-f",
      "lavfi",
      "-i",
      `testsrc=size=160x120:rate=10:duration=${seconds}`,
      "-f",
      "lavfi",
      "-i",
      `sine=frequency=440:duration=${seconds}`,
      "-c:v",
      "libx264",
      "-preset",
      "ultrafast",
      "-g",
      "10",
      "-c:a",
      "aac",
      "-f",
      "hls",
      "-hls_time",
      "1",
      "-hls_playlist_type",
      "vod",
      "-hls_segment_filename",
      join(dir, "segment%d.ts"),
      join(dir, "index.m3u8"),
    ],
    { timeout: 60_000 },
  );
  const segments = new Map<string, Buffer>();
  for (const name of readdirSync(dir).filter((file) => file.endsWith(".ts")))
    segments.set(name, readFileSync(join(dir, name)));
  return { playlist: readFileSync(join(dir, "index.m3u8"), "utf8"), segments };
}

export interface HlsHostOptions {
  // The host name the addresses use (a name the certificates cover that resolves to loopback).
  host: string;
  seconds?: number;
}

// A loopback HLS host over HTTPS: a VOD master playlist at "/vod/master.m3u8" (and the same under any other
// first segment, for broadcasts whose requests must be told apart) with two variants of equal bandwidth (in
// playlist order), one without RESOLUTION and one over plain http, each variant's media playlist, and a
// clip's media playlist at "/clip/playlist.m3u8". Segment answers can be held back
// until released, to catch a download in the middle, and chosen segments can fail.
export class HlsHost {
  private held: Promise<void> | undefined;
  private release: (() => void) | undefined;
  private failing = new Set<string>();

  private constructor(
    readonly server: FakeServer,
    private readonly host: string,
    readonly seconds: number,
  ) {}

  static async start(dir: string, certificates: Certificates, options: HlsHostOptions): Promise<HlsHost> {
    const seconds = options.seconds ?? 3;
    const stream = makeStream(join(dir, "hls-stream"), seconds);
    const fake = new HlsHost(await FakeServer.start(certificates), options.host, seconds);
    const base = fake.server.origin(options.host);
    const plainBase = base.replace(/^https:/, "http:");
    fake.server.route("GET", "/:vod/master.m3u8", {
      headers: { "content-type": "application/vnd.apple.mpegurl" },
      body: [
        "#EXTM3U",
        "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360",
        "360p/index.m3u8",
        '#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720,CODECS="avc1.4d401f,mp4a.40.2"',
        "720p/index.m3u8",
        "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720",
        "720p-alt/index.m3u8",
        "#EXT-X-STREAM-INF:BANDWIDTH=400000",
        "audio/index.m3u8",
        "#EXT-X-STREAM-INF:BANDWIDTH=6000000,RESOLUTION=1920x1080",
        `${plainBase}/vod/1080p/index.m3u8`,
        "",
      ].join("\n"),
    });
    const segmentRoute = async (request: { params: Record<string, string> }) => {
      const segment = stream.segments.get(request.params.segment ?? "");
      if (!segment) return { status: 404, body: "no such segment" };
      if (fake.failing.has(request.params.segment!)) return { status: 500, body: "segment store down" };
      await fake.held;
      return { headers: { "content-type": "video/mp2t" }, body: segment };
    };
    for (const prefix of ["/:vod/:variant", "/clip"]) {
      const playlistName = prefix === "/clip" ? "playlist.m3u8" : "index.m3u8";
      fake.server.route("GET", `${prefix}/${playlistName}`, {
        headers: { "content-type": "application/vnd.apple.mpegurl" },
        body: stream.playlist,
      });
      fake.server.route("GET", `${prefix}/:segment`, segmentRoute);
    }
    return fake;
  }

  get masterUrl(): string {
    return this.masterUrlOf("vod");
  }

  // The broadcast's master playlist under a first segment of its own, which its segment paths carry too.
  masterUrlOf(vod: string): string {
    return `${this.server.origin(this.host)}/${vod}/master.m3u8`;
  }

  get clipUrl(): string {
    return `${this.server.origin(this.host)}/clip/playlist.m3u8`;
  }

  // Segment requests wait from now on until `releaseSegments`.
  holdSegments(): void {
    this.held ??= new Promise((resolve) => (this.release = resolve));
  }

  // These segments (names as "segment1.ts") are answered with 500 from now on; none for an empty list.
  failSegments(names: string[]): void {
    this.failing = new Set(names);
  }

  releaseSegments(): void {
    this.release?.();
    this.held = undefined;
    this.release = undefined;
  }

  // The paths of the segment requests received so far.
  segmentRequests(): string[] {
    return this.server.requests.map((request) => request.path).filter((path) => path.endsWith(".ts"));
  }

  close(): Promise<void> {
    this.releaseSegments();
    return this.server.close();
  }
}

const HLS_TYPES: Record<string, string> = { ".m3u8": "application/vnd.apple.mpegurl", ".ts": "video/mp2t" };

// Every playlist and segment file below `folder`, by its path from there ("a/b/segment0.ts").
function hlsFiles(folder: string, below = ""): Map<string, string> {
  const files = new Map<string, string>();
  for (const entry of readdirSync(join(folder, below), { withFileTypes: true })) {
    const path = below ? `${below}/${entry.name}` : entry.name;
    if (entry.isDirectory()) for (const [name, file] of hlsFiles(folder, path)) files.set(name, file);
    else if (extname(entry.name) in HLS_TYPES) files.set(path, join(folder, path));
  }
  return files;
}

// A loopback HLS host over HTTPS for streams made beforehand in `folder`: each playlist and segment below
// it at its own path ("/<video>/master.m3u8", "/<video>/<quality>/segment0.ts"), read from its file when
// asked. Only the files found at the start are answered: a request's path is looked up, never joined.
// Segments can be answered after `segmentDelayMs`, as a host far away does, so that a download takes a
// while that a person can watch.
export async function serveHlsFolder(
  folder: string,
  certificates: Certificates,
  { segmentDelayMs = 0 } = {},
): Promise<FakeServer> {
  const files = hlsFiles(folder);
  const server = await FakeServer.start(certificates);
  const answer = async (request: { params: Record<string, string> }) => {
    const name = Object.values(request.params).join("/");
    const file = files.get(name);
    if (!file) return { status: 404, body: "no such file" };
    const type = HLS_TYPES[extname(name)]!;
    const delayMs = name.endsWith(".ts") ? segmentDelayMs : 0;
    return { headers: { "content-type": type }, body: await readFile(file), delayMs };
  };
  server.route("GET", "/:video/:file", answer);
  server.route("GET", "/:video/:quality/:file", answer);
  return server;
}
