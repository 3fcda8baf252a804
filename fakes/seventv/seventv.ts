import type { Certificates } from "../server/certificates";
import { FakeServer, type Reply } from "../server/fake_server";

// The host name 7TV's API is reached under, on a certificate that names it.
export const SEVENTV_HOST = "seventv.mv.localhost";

// 7TV's emote API: GET "/v3/users/<platform>/<userId>". Like 7TV, it sends no CORS headers.
export class SevenTvFake {
  private readonly users = new Map<string, Reply>();

  private constructor(readonly server: FakeServer) {
    server.route(
      "GET",
      "/v3/users/:platform/:userId",
      ({ params }) =>
        this.users.get(`${params.platform}/${params.userId}`) ?? { status: 404, body: { error: "user not found" } },
    );
  }

  static async start(certificates?: Certificates): Promise<SevenTvFake> {
    return new SevenTvFake(await FakeServer.start(certificates));
  }

  // The service it stands in for, under SEVENTV_HOST.
  services(): { seventv_api: string } {
    return { seventv_api: this.server.origin(SEVENTV_HOST) };
  }

  user(platform: string, userId: string, reply: Reply): this {
    this.users.set(`${platform}/${userId}`, reply);
    return this;
  }

  close(): Promise<void> {
    return this.server.close();
  }
}

// One 7TV emote entry: the host address starts "//" (`cdn` is the host and port) and the files are listed
// smallest first.
export function sevenTvEmote(name: string, id = name.toLowerCase(), cdn = "cdn.7tv.example"): unknown {
  const files = ["1x.avif", "2x.avif", "3x.avif", "4x.avif"].map((file) => ({ name: file, format: "AVIF" }));
  return { id, name, data: { id, name, host: { url: `//${cdn}/emote/${id}`, files } } };
}

export function sevenTvAnswer(emotes: unknown[]): unknown {
  return { id: "user", emote_set: { id: "set", emotes } };
}
