import { readFile } from "node:fs/promises";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize } from "node:path";

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ttf": "application/font-sfnt",
};

function decoded(path: string): string {
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

// Serves the web UI's build folder over loopback HTTP the way the program answers its own scheme: a path
// names a file, else that name with ".html" or "/index.html", else the HTML entry.
// With `headScript`, every HTML answer carries that script at the end of its head; `addPage` adds documents
// of its own.
export class StaticSite {
  private constructor(private readonly server: Server) {}

  static async start(root: string, headScript?: string): Promise<StaticSite> {
    const server = createServer(async (req, res) => {
      if (req.method === "POST") return site.receive(req, res);
      // A leading "/" keeps normalize from climbing above the build folder.
      const path = normalize(decoded(new URL(req.url ?? "/", "http://site").pathname)).replace(/\/$/, "");
      const page = site.pages.get(path);
      if (page !== undefined) {
        res.writeHead(200, { "content-type": "text/html" }).end(withHead(page));
        return;
      }
      const name = path === "" ? "index.html" : path.slice(1);
      for (const candidate of [name, `${name}.html`, `${name}/index.html`, "index.html"]) {
        try {
          let body = await readFile(join(root, candidate));
          if (candidate.endsWith(".html")) body = Buffer.from(withHead(body.toString()));
          res.writeHead(200, { "content-type": TYPES[extname(candidate)] ?? "application/octet-stream" }).end(body);
          return;
        } catch {
          // try the next candidate
        }
      }
      res.writeHead(404).end();
    });
    const withHead = (html: string) =>
      headScript ? html.replace("</head>", `<script>${headScript}</script></head>`) : html;
    const site = new StaticSite(server);
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    return site;
  }

  private waiting: ((body: string) => void)[] = [];
  private readonly pages = new Map<string, string>();

  // Serves `html` at `path` ("/home", say), ahead of the build's files.
  addPage(path: string, html: string): void {
    this.pages.set(path, html);
  }

  // The body of the next POST that a page sends (a beacon of the head script).
  nextMessage(): Promise<string> {
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  private receive(req: IncomingMessage, res: ServerResponse): void {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      res.writeHead(204).end();
      for (const resolve of this.waiting.splice(0)) resolve(body);
    });
  }

  get origin(): string {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  close(): Promise<void> {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}
