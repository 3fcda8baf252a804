import type { FakeServer, RecordedRequest, Reply } from "../server/fake_server";

// The streamer search of the Moravel API fake: GET "/api/v1/stats/search?q=..." answers the hits of a test
// table whose Username holds the decoded "q" (case ignored), or what `script.reply` says.
export interface SearchHit {
  Slug: string;
  Username: string;
}

// What the route needs of the API fake's core: its server, and whether a request carries the current token.
export interface SearchHost {
  server: FakeServer;
  authorized(request: RecordedRequest): boolean;
}

export interface SearchScript {
  hits: SearchHit[];
  // Replaces the table's answer: an error status, a body that is not JSON, a delay.
  reply?: Reply;
}

export function addSearchRoutes(api: SearchHost, hits: SearchHit[] = []) {
  const script: SearchScript = { hits };
  const searches: { q: string | null; request: RecordedRequest }[] = [];
  api.server.route("GET", "/api/v1/stats/search", (request) => {
    const q = new URL(request.path, "http://fake").searchParams.get("q");
    searches.push({ q, request });
    if (!api.authorized(request)) return { status: 401, body: { error: "Unauthorized" } };
    if (script.reply) return script.reply;
    const needle = (q ?? "").toLowerCase();
    return { body: { streamers: { hits: script.hits.filter((hit) => hit.Username.toLowerCase().includes(needle)) } } };
  });
  return { script, searches };
}
