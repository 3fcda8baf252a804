import { createHash, generateKeyPairSync, sign } from "node:crypto";
import type { Certificates } from "../server/certificates";
import { FakeServer } from "../server/fake_server";

export const RELEASE_HOST = "releases.mv.localhost";

// A minisign signature (prehashed form) of `data` by a key made here, which the program does not trust.
export function minisign(data: Buffer): string {
  const { privateKey } = generateKeyPairSync("ed25519");
  const keyId = Buffer.from("0123456789abcdef", "hex");
  const signature = sign(null, createHash("blake2b512").update(data).digest(), privateKey);
  const trusted = "timestamp:1 file:sablo.tar.gz";
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
  const line = Buffer.concat([Buffer.from("ED"), keyId, signature]).toString("base64");
  return `untrusted comment: signature from minisign secret key\n${line}\ntrusted comment: ${trusted}\n${global.toString("base64")}\n`;
}

// The release server for tests: "/update.json" answers 204 (nothing newer) until `offer` puts a manifest
// there; every check's "x-branch" is kept in `branches`.
export class UpdateServer {
  readonly branches: (string | undefined)[] = [];

  private constructor(readonly server: FakeServer) {
    this.noUpdate();
  }

  static async start(certificates: Certificates): Promise<UpdateServer> {
    return new UpdateServer(await FakeServer.start(certificates));
  }

  // The updater's endpoint, the address the program's configuration names.
  get endpoint(): string {
    return `${this.server.origin(RELEASE_HOST)}/update.json`;
  }

  // The service it stands in for.
  services(): { updater_endpoint: string } {
    return { updater_endpoint: this.endpoint };
  }

  noUpdate(): void {
    this.server.route("GET", "/update.json", (request) => {
      this.branches.push(request.headers["x-branch"] as string | undefined);
      return { status: 204 };
    });
  }

  // A manifest offering `version` for both Linux platforms, with `pkg` at "/sablo.tar.gz" signed by a key
  // made at test time: its signature never verifies against the program's built-in key. The package's
  // answer waits `delayMs`, so a test can see the download going on.
  offer(version: string, pkg: Buffer, delayMs = 0): void {
    this.server.route("GET", "/sablo.tar.gz", {
      body: pkg,
      headers: { "content-length": String(pkg.length) },
      delayMs,
    });
    const platform = {
      url: `${this.server.origin(RELEASE_HOST)}/sablo.tar.gz`,
      signature: Buffer.from(minisign(pkg)).toString("base64"),
    };
    this.server.route("GET", "/update.json", (request) => {
      this.branches.push(request.headers["x-branch"] as string | undefined);
      return {
        body: {
          version,
          notes: "Fixes",
          pub_date: "2026-12-01T10:00:00Z",
          platforms: { "linux-x86_64": platform, "linux-aarch64": platform },
        },
      };
    });
  }

  close(): Promise<void> {
    return this.server.close();
  }
}
