import { randomBytes } from "node:crypto";
import type { Certificates } from "../server/certificates";
import { FakeServer, type RecordedRequest, type Reply, type Route } from "../server/fake_server";

export const API_HOST = "api.mv.localhost";
// A second host below the Moravel domain, where the redirect route sends requests.
export const FILES_HOST = "files.mv.localhost";

// The "me" answer as the Moravel API sends it, and any other fields a test adds.
export interface UserRecord {
  ID: number | string;
  Slug: string;
  Accounts: { Provider: string; Username: string; Slug: string }[];
  [field: string]: unknown;
}

export const defaultUser = (): UserRecord => ({
  ID: 42,
  Slug: "streamer",
  Accounts: [{ Provider: "kick", Username: "Streamer", Slug: "streamer" }],
});

export interface Exchange {
  code: string | null;
  authorization: string | undefined;
}

const fresh = (prefix: string) => `${prefix}${randomBytes(12).toString("hex")}`;

// The code of a multipart body's "verificationCode" field, or null.
async function verificationCode(request: RecordedRequest): Promise<string | null> {
  const type = request.headers["content-type"];
  if (!type?.startsWith("multipart/form-data")) return null;
  try {
    const form = await new Response(new Uint8Array(request.bytes), { headers: { "content-type": type } }).formData();
    const code = form.get("verificationCode");
    return typeof code === "string" ? code : null;
  } catch {
    return null;
  }
}

// The Moravel API for tests, over one FakeServer (its `server`): health, the code exchange, "me", logout,
// token rotation and a redirect to a second host, plus a control route that issues sign-in codes as the
// website would. Other route groups (chat, search, music) add their routes to `server` in files of their
// own and check the caller with `authorized` or `guarded`.
//
// Every code and token it issues is kept (`codes`, `tokens`), so a test can look for them where they must
// never appear.
export class MoravelApi {
  // The health answer: `status` and a JSON `body` (or a text, for an answer that is not JSON).
  health: Reply = { body: { db: true, redis: true } };
  logoutStatus = 200;
  user: UserRecord = defaultUser();
  // The token in force; only it passes `authorized`.
  current: string | undefined;
  readonly codes: string[] = [];
  readonly tokens: string[] = [];
  readonly exchanges: Exchange[] = [];
  private unused = new Set<string>();
  // Which request's response rotates, while a rotation is armed.
  private rotateOn: ((request: RecordedRequest) => boolean) | undefined;

  private constructor(readonly server: FakeServer) {
    server.amend = (request, reply) => this.rotating(request, reply);
    server.route("GET", "/api/v1/global/health", () => this.health);
    server.route("POST", "/api/v2/app/auth/validate", (request) => this.validate(request));
    server.route(
      "GET",
      "/api/v2/app/me",
      this.guarded(() => ({ body: this.user })),
    );
    server.route(
      "POST",
      "/api/v2/app/auth/logout",
      this.guarded(() => this.logout()),
    );
    server.route("GET", "/api/v1/test/redirect", {
      status: 302,
      headers: { location: `${this.origin(FILES_HOST)}/landing` },
    });
    server.route("GET", "/landing", { body: "landed" });
    server.route("POST", "/__control/code", () => ({ body: this.issueCode() }));
  }

  static async start(certificates: Certificates): Promise<MoravelApi> {
    return new MoravelApi(await FakeServer.start(certificates));
  }

  origin(host = API_HOST): string {
    return this.server.origin(host);
  }

  // The service it stands in for, under API_HOST.
  services(): { moravel_api: string } {
    return { moravel_api: this.origin() };
  }

  // What the website hands the browser after a sign-in: a fresh code, good for one exchange.
  issueCode(): string {
    const code = fresh("code-");
    this.codes.push(code);
    this.unused.add(code);
    return code;
  }

  // A fresh token, now the one in force (as after a sign-in).
  issueToken(): string {
    const token = fresh("token-");
    this.tokens.push(token);
    this.current = token;
    return token;
  }

  // The next response of any route (or to the next request that `when` picks), 401 and 500 included,
  // hands over a fresh token in its "authorization" header; from then on only that token passes.
  rotate(when: (request: RecordedRequest) => boolean = () => true): void {
    this.rotateOn = when;
  }

  authorized(request: RecordedRequest): boolean {
    return this.current !== undefined && request.headers.authorization === `Bearer ${this.current}`;
  }

  // The route, answered 401 unless the request carries the token in force.
  guarded(route: Route): Route {
    return (request) => {
      if (!this.authorized(request)) return { status: 401, body: { error: "unauthorized" } };
      return typeof route === "function" ? route(request) : route;
    };
  }

  private rotating(request: RecordedRequest, reply: Reply): Reply {
    if (!this.rotateOn?.(request) || reply.drop) return reply;
    this.rotateOn = undefined;
    return { ...reply, headers: { ...reply.headers, authorization: `Bearer ${this.issueToken()}` } };
  }

  private async validate(request: RecordedRequest): Promise<Reply> {
    const code = await verificationCode(request);
    this.exchanges.push({ code, authorization: request.headers.authorization });
    if (code === null || !this.unused.delete(code)) return { status: 400, body: { error: "invalid code" } };
    return { body: { token: this.issueToken() } };
  }

  private logout(): Reply {
    if (this.logoutStatus >= 200 && this.logoutStatus < 300) this.current = undefined;
    return { status: this.logoutStatus, body: {} };
  }

  close(): Promise<void> {
    return this.server.close();
  }
}
