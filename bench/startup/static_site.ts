import { readFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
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

// Serves the web UI's build folder over loopback HTTP the way the program answers its own scheme: a path
// names a file, else that name with ".html" or "/index.html", else the HTML entry.
export class StaticSite {
  private constructor(private readonly server: Server) {}

  static async start(root: string): Promise<StaticSite> {
    const server = createServer(async (req, res) => {
      const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://site").pathname)).replace(/\/$/, "");
      const name = path === "" ? "index.html" : path.slice(1);
      for (const candidate of [name, `${name}.html`, `${name}/index.html`, "index.html"]) {
        try {
          const body = await readFile(join(root, candidate));
          res.writeHead(200, { "content-type": TYPES[extname(candidate)] ?? "application/octet-stream" }).end(body);
          return;
        } catch {
          // try the next candidate
        }
      }
      res.writeHead(404).end();
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    return new StaticSite(server);
  }

  get origin(): string {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  close(): Promise<void> {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}
