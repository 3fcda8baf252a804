import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Certificates, makeCertificates } from "../server/certificates";
import { ConverterArchive } from "./converter_archive";
import { HlsHost } from "./hls_host";

const HLS_HOST = "hls.mv.localhost";
const ARCHIVE_HOST = "ffmpeg.mv.localhost";
let dir: string;
let certificates: Certificates;
let hls: HlsHost;
let archive: ConverterArchive;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "sablo-video-fakes-"));
  certificates = makeCertificates(dir, [HLS_HOST, ARCHIVE_HOST]);
  hls = await HlsHost.start(dir, certificates, { host: HLS_HOST });
  archive = await ConverterArchive.start(certificates, ARCHIVE_HOST);
});
afterAll(async () => {
  await hls?.close();
  await archive?.close();
  rmSync(dir, { recursive: true, force: true });
});

// A GET through real TLS that trusts only the test CA.
function get(url: string): Promise<{ status: number; body: Buffer }> {
  const { hostname, port, pathname } = new URL(url);
  return new Promise((resolve, reject) => {
    const ca = readFileSync(certificates.caFile);
    request({ host: "127.0.0.1", port, path: pathname, servername: hostname, ca, timeout: 10_000 }, (res) => {
      const chunks: Buffer[] = [];
      res.on("data", (chunk: Buffer) => chunks.push(chunk));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, body: Buffer.concat(chunks) }));
    })
      .on("error", reject)
      .end();
  });
}

describe("HLS host", () => {
  it("serves a master playlist, media playlists and H.264 and AAC segments, holding segments on demand", async () => {
    const master = (await get(hls.masterUrl)).body.toString();
    expect(master.split("\n").filter((line) => line && !line.startsWith("#"))).toEqual([
      "360p/index.m3u8",
      "720p/index.m3u8",
      "720p-alt/index.m3u8",
      "audio/index.m3u8",
      expect.stringMatching(/^http:\/\/hls\.mv\.localhost:\d+\/vod\/1080p\/index\.m3u8$/),
    ]);
    const media = (await get(hls.clipUrl)).body.toString();
    const segments = media.split("\n").filter((line) => line.endsWith(".ts"));
    expect(segments.length).toBeGreaterThanOrEqual(3);

    const file = join(dir, "segment.ts");
    writeFileSync(file, (await get(hls.clipUrl.replace("playlist.m3u8", segments[0]!))).body);
    const codecs = execFileSync("ffprobe", [
      "-v",
      "error",
      "-show_entries",
      "stream=codec_name",
      "-of",
      "csv=p=0",
      file,
    ]).toString();
    expect([...new Set(codecs.split("\n").filter(Boolean))].sort()).toEqual(["aac", "h264"]);

    hls.holdSegments();
    let answered = false;
    const held = get(`${hls.masterUrl.replace("master.m3u8", "720p")}/${segments[1]}`).then(
      (reply) => ((answered = true), reply),
    );
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(answered).toBe(false);
    hls.releaseSegments();
    expect((await held).status).toBe(200);
  });
});

describe("converter archive", () => {
  it("serves a ZIP whose converter entry is Debian's ffmpeg, with its digest, or another archive", async () => {
    const { ffmpeg_download_base: base, ffmpeg_archive_sha256: digest } = archive.services();
    const url = `${base}/latest/ffmpeg-master-latest-linux64-gpl.zip`;
    const zip = join(dir, "archive.zip");
    writeFileSync(zip, (await get(url)).body);
    expect(digest).toBe(execFileSync("sha256sum", [zip]).toString().split(" ")[0]);
    const converter = execFileSync("7zz", ["e", "-so", zip, "ffmpeg-master-latest-linux64-gpl/bin/ffmpeg"], {
      maxBuffer: 1 << 28,
    });
    expect(converter.equals(readFileSync("/usr/bin/ffmpeg"))).toBe(true);

    archive.serve(Buffer.from("not a zip"));
    expect((await get(url)).body.toString()).toBe("not a zip");
  });
});
