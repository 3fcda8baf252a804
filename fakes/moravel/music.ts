import { createHash } from "node:crypto";
import type { FakeServer, RecordedRequest, Reply } from "../server/fake_server";

// The music routes of the Moravel API fake, added to the API's server. `authorized` says whether a
// request carries the token in force.
export interface MusicHost {
  server: FakeServer;
  authorized(request: RecordedRequest): boolean;
}

export interface HistoryEntry {
  ID: string;
  Title: string;
  Artist: string;
  CoverHash: string;
}

export interface ReceivedHistory {
  // The form's field names in the order sent, and their values.
  fields: [string, string][];
  authorization: string | undefined;
}

export type MusicRoute = "progress" | "checkHash" | "create" | "history" | "delete";

const refused: Reply = { status: 401, body: { error: "unauthorized" } };

export class MoravelMusic {
  readonly entries: HistoryEntry[] = [];
  // Cover bytes by the hash of their song, as uploaded.
  readonly covers = new Map<string, Buffer>();
  readonly progress: { body: unknown; authorization: string | undefined; at: number }[] = [];
  readonly created: ReceivedHistory[] = [];
  private readonly scripted = new Map<MusicRoute, Reply>();
  private nextId = 1;

  constructor(private readonly host: MusicHost) {
    const { server } = host;
    server.route("PATCH", "/api/v2/music/current", (request) =>
      this.reply("progress", request, () => {
        this.progress.push({
          body: JSON.parse(request.body),
          authorization: request.headers.authorization,
          at: Date.now(),
        });
        return { body: { status: "success" } };
      }),
    );
    // Asked without the token.
    server.route(
      "GET",
      "/api/v2/music/checkHash/:hash",
      (request) =>
        this.scripted.get("checkHash") ?? {
          body: { status: this.entries.some((entry) => entry.CoverHash === request.params.hash) ? "success" : "error" },
        },
    );
    server.route("POST", "/api/v2/music/history/create", (request) =>
      this.reply("create", request, () => this.create(request)),
    );
    server.route("GET", "/api/v2/music/history/me", (request) =>
      this.reply("history", request, () => ({ body: { data: this.entries } })),
    );
    server.route("DELETE", "/api/v2/music/history/:id", (request) =>
      this.reply("delete", request, () => {
        const at = this.entries.findIndex((entry) => entry.ID === request.params.id);
        if (at < 0) return { status: 404, body: { error: "no such entry" } };
        this.entries.splice(at, 1);
        return { body: { status: "success" } };
      }),
    );
  }

  // Answers `route` with `reply` (an error status, a body that is not JSON, `drop`) until cleared.
  script(route: MusicRoute, reply: Reply | undefined): this {
    if (reply) this.scripted.set(route, reply);
    else this.scripted.delete(route);
    return this;
  }

  private async reply(
    route: MusicRoute,
    request: RecordedRequest,
    answer: () => Reply | Promise<Reply>,
  ): Promise<Reply> {
    const scripted = this.scripted.get(route);
    if (scripted) return scripted;
    return this.host.authorized(request) ? answer() : refused;
  }

  private async create(request: RecordedRequest): Promise<Reply> {
    const form = await new Request("http://fake/", {
      method: "POST",
      headers: { "content-type": request.headers["content-type"] ?? "" },
      body: new Uint8Array(request.bytes),
    }).formData();
    const fields = [...form.entries()].map(([name, value]) => [name, String(value)] as [string, string]);
    this.created.push({ fields, authorization: request.headers.authorization });
    const field = (name: string) => String(form.get(name) ?? "");
    const hash = createHash("sha256")
      .update(field("title") + field("artist") + field("app"))
      .digest("hex");
    if (form.has("cover")) this.covers.set(hash, Buffer.from(field("cover"), "base64"));
    const entry = { ID: String(this.nextId++), Title: field("title"), Artist: field("artist"), CoverHash: hash };
    this.entries.unshift(entry);
    return { body: { status: "success", data: entry } };
  }
}

export function addMusicRoutes(host: MusicHost): MoravelMusic {
  return new MoravelMusic(host);
}
