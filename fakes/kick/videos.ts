import { PNG } from "pngjs";
import type { FakeServer, RecordedRequest, Reply } from "../server/fake_server";

// The page's own origin, the only one Kick's answers are shared with here.
export const PAGE_ORIGIN = "sablo://localhost";

// A 2 x 2 red picture for the previews.
const THUMBNAIL = (() => {
  const png = new PNG({ width: 2, height: 2 });
  for (let i = 0; i < png.data.length; i += 4) png.data.set([255, 0, 0, 255], i);
  return PNG.sync.write(png);
})();

// Kick's public channel lists of past broadcasts and clips, added to a Kick fake's server. Each slug
// answers what the test set for it (any JSON, or a string sent as it is, for answers that are not JSON),
// else an empty list. Previews are served under "/thumbnails/".
export class KickVideos {
  readonly videos = new Map<string, unknown>();
  readonly clips = new Map<string, unknown>();

  constructor(readonly server: FakeServer) {
    const shared = (request: RecordedRequest, body: unknown): Reply => ({
      body,
      headers: request.headers.origin === PAGE_ORIGIN ? { "access-control-allow-origin": PAGE_ORIGIN } : {},
    });
    server.route("GET", "/api/v2/channels/:slug/videos", (request) =>
      shared(request, this.videos.get(request.params.slug!) ?? []),
    );
    server.route("GET", "/api/v2/channels/:slug/clips", (request) =>
      shared(request, this.clips.get(request.params.slug!) ?? { clips: [] }),
    );
    server.route("GET", "/thumbnails/:name", { headers: { "content-type": "image/png" }, body: THUMBNAIL });
  }

  // The list requests received so far, in order.
  listRequests(): RecordedRequest[] {
    return this.server.requests.filter((request) => request.path.startsWith("/api/v2/channels/"));
  }
}
