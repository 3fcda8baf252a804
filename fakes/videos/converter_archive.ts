import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { crc32, deflateRawSync } from "node:zlib";
import type { Certificates } from "../server/certificates";
import { FakeServer } from "../server/fake_server";

// Where the program asks for the archive, below its configured base address.
export const ARCHIVE_PATH = "/latest/ffmpeg-master-latest-linux64-gpl.zip";
const BASE_PATH = "/releases/download";

// A ZIP archive (deflated entries, no extras) of named files, as the converter builds come.
export function zipArchive(entries: Record<string, Buffer>): Buffer {
  const locals: Buffer[] = [];
  const centrals: Buffer[] = [];
  let offset = 0;
  for (const [name, data] of Object.entries(entries)) {
    const nameBytes = Buffer.from(name);
    const packed = deflateRawSync(data);
    // Both headers carry the same run of CRC, sizes and name length, at their own places.
    const describe = (header: Buffer, at: number) => {
      header.writeUInt32LE(crc32(data), at);
      header.writeUInt32LE(packed.length, at + 4);
      header.writeUInt32LE(data.length, at + 8);
      header.writeUInt16LE(nameBytes.length, at + 12);
    };
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8);
    describe(local, 14);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(0x0314, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    describe(central, 16);
    central.writeUInt32LE((0o100755 << 16) >>> 0, 38);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(entries).length, 8);
  end.writeUInt16LE(Object.keys(entries).length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// The converter archive host over HTTPS: at first it serves a ZIP holding Debian's ffmpeg under the
// build's folder layout; `serve` puts another archive in its place. `services` gives the base address
// and the digest of the right archive, as the test configuration moves them.
export class ConverterArchive {
  readonly archive: Buffer;
  private served: Buffer;

  private constructor(
    readonly server: FakeServer,
    private readonly host: string,
  ) {
    const converter = readFileSync("/usr/bin/ffmpeg");
    this.archive = zipArchive({
      "ffmpeg-master-latest-linux64-gpl/LICENSE.txt": Buffer.from("GPL\n"),
      "ffmpeg-master-latest-linux64-gpl/bin/ffmpeg": converter,
    });
    this.served = this.archive;
    server.route("GET", BASE_PATH + ARCHIVE_PATH, () => ({
      headers: { "content-type": "application/zip" },
      body: this.served,
    }));
  }

  static async start(certificates: Certificates, host: string): Promise<ConverterArchive> {
    return new ConverterArchive(await FakeServer.start(certificates), host);
  }

  serve(archive: Buffer): void {
    this.served = archive;
  }

  services(): Record<string, string> {
    return {
      ffmpeg_download_base: this.server.origin(this.host) + BASE_PATH,
      ffmpeg_archive_sha256: createHash("sha256").update(this.archive).digest("hex"),
    };
  }

  close(): Promise<void> {
    return this.server.close();
  }
}
