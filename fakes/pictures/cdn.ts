import { PNG } from "pngjs";
import type { Certificates } from "../server/certificates";
import { FakeServer } from "../server/fake_server";

// One loopback server for Moravel's CDN and avatar server (give both services its address, under two host
// names if you like): the CDN's placeholder artwork "/song/no_song.png", the song covers
// "/song/covers/<CoverHash>.png" from `covers`, and the avatar server's "/<Slug>".
export interface CdnImages {
  covers(hash: string): Buffer | undefined;
  avatar(slug: string): Buffer | undefined;
}

// A small square PNG of one colour.
export function solidPng(size: number, [r, g, b, a]: [number, number, number, number]): Buffer {
  const png = new PNG({ width: size, height: size });
  for (let i = 0; i < png.data.length; i += 4) png.data.set([r, g, b, a], i);
  return PNG.sync.write(png);
}

export const NO_SONG_PNG = solidPng(8, [128, 128, 128, 255]);

const image = (bytes: Buffer | undefined) =>
  bytes ? { headers: { "content-type": "image/png" }, body: bytes } : { status: 404, body: "no such image" };

// The song covers' route, on a CDN of any make.
export function addCoverRoute(server: FakeServer, covers: CdnImages["covers"]): void {
  server.route("GET", "/song/covers/:name", (request) => {
    const hash = /^(.+)\.png$/.exec(request.params.name!)?.[1];
    return image(hash ? covers(hash) : undefined);
  });
}

export async function startCdn(images: CdnImages, certificates?: Certificates): Promise<FakeServer> {
  const server = await FakeServer.start(certificates);
  server.route("GET", "/song/no_song.png", image(NO_SONG_PNG));
  addCoverRoute(server, (hash) => images.covers(hash));
  server.route("GET", "/:slug", (request) => image(images.avatar(request.params.slug!)));
  return server;
}
