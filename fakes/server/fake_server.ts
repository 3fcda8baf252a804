import { createServer as createHttpServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import type { AddressInfo, Socket } from "node:net";
import { type WebSocket, WebSocketServer } from "ws";
import type { Certificates } from "./certificates";
import { Changes } from "./changes";

export interface RecordedRequest {
  method: string;
  // Path with query, as the client sent it.
  path: string;
  headers: IncomingMessage["headers"];
  // The body as it came, and read as UTF-8 text.
  bytes: Buffer;
  body: string;
  // Values of the route's ":name" segments, percent-decoded.
  params: Record<string, string>;
}

export interface Reply {
  status?: number;
  headers?: Record<string, string>;
  // A string or Buffer is sent as it is; anything else as JSON.
  body?: unknown;
  // Waits this long before answering (or dropping).
  delayMs?: number;
  // Closes the connection without any answer, as a server that went away mid-request.
  drop?: boolean;
}

export type Route = Reply | ((request: RecordedRequest) => Reply | Promise<Reply>);

interface RouteEntry {
  method: string;
  // Literal segments, or ":name" for a segment of any value.
  segments: string[];
  route: Route;
}

// The values of the ":name" segments when `pathname` has the pattern's shape, else undefined.
function matchSegments(pattern: string[], pathname: string): Record<string, string> | undefined {
  const segments = pathname.split("/");
  if (segments.length !== pattern.length) return undefined;
  const params: Record<string, string> = {};
  for (const [i, part] of pattern.entries()) {
    if (part.startsWith(":")) params[part.slice(1)] = decodeURIComponent(segments[i]!);
    else if (part !== segments[i]) return undefined;
  }
  return params;
}

// A loopback stand-in for one outside service: scripted routes by method and path (query ignored; a
// segment ":name" matches any value and is read back as `params.name`), every request recorded in order,
// unrouted requests answered 404, and WebSocket endpoints on the same port. With certificates it speaks
// HTTPS (and WSS); without, plain HTTP. A route set again for the same method and path replaces the old.
export class FakeServer {
  readonly requests: RecordedRequest[] = [];
  // Requests kept in `requests`, the oldest dropped past it: a stand-in that runs for hours (the local
  // world's) keeps what its checks read, not every request.
  keepRequests = Infinity;
  // The recorded requests whose answer has gone out (not those dropped or still waiting).
  readonly answered = new WeakSet<RecordedRequest>();
  // Reported when a request is recorded and when its answer has gone out.
  readonly changes = new Changes();
  // Applied to every answer (unrouted ones included) before it is sent: for headers that a service adds
  // to whatever it answers.
  amend?: (request: RecordedRequest, reply: Reply) => Reply;
  private listeningPort = 0;
  private routes: RouteEntry[] = [];
  private readonly sockets = new Map<string, WebSocketServer>();
  private readonly connections = new Set<Socket>();
  // Connections accepted since the start, closed ones included.
  connectionsOpened = 0;

  private constructor(
    private readonly server: Server,
    readonly scheme: "http" | "https",
  ) {
    server.on("request", (req, res) => void this.answer(req, res));
    server.on("connection", (socket: Socket) => {
      this.connections.add(socket);
      this.connectionsOpened++;
      socket.once("close", () => this.connections.delete(socket));
    });
    server.on("upgrade", (req: IncomingMessage, socket: Socket, head: Buffer) => {
      const endpoint = this.sockets.get(new URL(req.url ?? "/", "http://fake").pathname);
      if (!endpoint) return socket.destroy();
      endpoint.handleUpgrade(req, socket, head, (ws) => endpoint.emit("connection", ws, req));
    });
  }

  static async start(certificates?: Certificates): Promise<FakeServer> {
    const server = certificates
      ? createHttpsServer({ cert: certificates.cert, key: certificates.key })
      : createHttpServer();
    const fake = new FakeServer(server, certificates ? "https" : "http");
    await fake.listen(0);
    fake.listeningPort = (server.address() as AddressInfo).port;
    return fake;
  }

  private listen(port: number): Promise<void> {
    return new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(port, "127.0.0.1", () => {
        this.server.off("error", reject);
        resolve();
      });
    });
  }

  // Stays on its port, which refuses connections until `listenAgain`: a service that is down.
  async stopListening(): Promise<void> {
    const closed = new Promise<void>((resolve) => this.server.close(() => resolve()));
    for (const socket of this.connections) socket.destroy();
    await closed;
  }

  listenAgain(): Promise<void> {
    return this.listen(this.listeningPort);
  }

  get port(): number {
    return this.listeningPort;
  }

  // The base address under a host name (which must resolve to loopback), or 127.0.0.1.
  origin(host = "127.0.0.1"): string {
    return `${this.scheme}://${host}:${this.port}`;
  }

  route(method: string, path: string, route: Route): this {
    const entry = { method: method.toUpperCase(), segments: path.split("/"), route };
    this.routes = this.routes.filter((other) => other.method !== entry.method || other.segments.join("/") !== path);
    // Literal routes are tried before patterns, so "/a/b" wins over "/a/:id".
    this.routes.push(entry);
    this.routes.sort(
      (a, b) => +a.segments.some((part) => part.startsWith(":")) - +b.segments.some((part) => part.startsWith(":")),
    );
    return this;
  }

  websocket(path: string, onConnection: (socket: WebSocket, request: IncomingMessage) => void): this {
    const endpoint = new WebSocketServer({ noServer: true });
    endpoint.on("connection", onConnection);
    this.sockets.set(path, endpoint);
    return this;
  }

  private find(method: string, pathname: string): { route: Route; params: Record<string, string> } | undefined {
    for (const entry of this.routes) {
      if (entry.method !== method) continue;
      const params = matchSegments(entry.segments, pathname);
      if (params) return { route: entry.route, params };
    }
    return undefined;
  }

  private async answer(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const method = req.method ?? "GET";
    const path = req.url ?? "/";
    const found = this.find(method, new URL(path, "http://fake").pathname);
    const bytes = Buffer.concat(chunks);
    const request = {
      method,
      path,
      headers: req.headers,
      bytes,
      body: bytes.toString(),
      params: found?.params ?? {},
    };
    this.requests.push(request);
    if (this.requests.length > this.keepRequests) this.requests.splice(0, this.requests.length - this.keepRequests);
    this.changes.notify();
    try {
      const route = found?.route;
      const scripted =
        typeof route === "function" ? await route(request) : (route ?? { status: 404, body: "no such route" });
      const reply = this.amend ? this.amend(request, scripted) : scripted;
      if (reply.delayMs) await new Promise((resolve) => setTimeout(resolve, reply.delayMs));
      if (reply.drop) {
        req.socket.destroy();
        return;
      }
      const raw = typeof reply.body === "string" || Buffer.isBuffer(reply.body);
      const body = reply.body === undefined ? "" : raw ? (reply.body as string | Buffer) : JSON.stringify(reply.body);
      const type = raw ? "text/plain; charset=utf-8" : "application/json";
      res.writeHead(reply.status ?? 200, { "content-type": type, ...reply.headers }).end(body);
      this.answered.add(request);
    } catch (error) {
      res.writeHead(500, { "content-type": "text/plain" }).end(`fake route failed: ${String(error)}`);
    } finally {
      this.changes.notify();
    }
  }

  async close(): Promise<void> {
    for (const endpoint of this.sockets.values()) {
      for (const client of endpoint.clients) client.terminate();
      endpoint.close();
    }
    if (this.server.listening) await this.stopListening();
  }
}
