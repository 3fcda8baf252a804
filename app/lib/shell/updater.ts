import { Channel, invoke } from "./core";

// The native updater: a check against the release manifest and a signed download-and-install.
//
//   "plugin:updater|check"                 {headers: [name, value][]} -> null | UpdateMetadata
//   "plugin:updater|download_and_install"  {rid, onEvent: Channel<DownloadEvent>} -> null
// The install replaces the program's files and returns; the caller then asks for the restart.

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date: string;
  body: string;
  rawJson: Record<string, unknown>;
}

export class Update {
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string;
  readonly body: string;
  readonly rawJson: Record<string, unknown>;

  constructor(metadata: UpdateMetadata) {
    this.rid = metadata.rid;
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date;
    this.body = metadata.body;
    this.rawJson = metadata.rawJson;
  }

  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const channel = new Channel<DownloadEvent>();
    if (onEvent) channel.onmessage = onEvent;
    try {
      await invoke("plugin:updater|download_and_install", { rid: this.rid, onEvent: channel });
    } finally {
      channel.close();
    }
  }

  async close(): Promise<void> {
    await invoke("plugin:resources|close", { rid: this.rid });
  }
}

export async function check(options: { headers?: HeadersInit } = {}): Promise<Update | null> {
  const headers = [...new Headers(options.headers)];
  const metadata = await invoke<UpdateMetadata | null>("plugin:updater|check", { headers });
  return metadata ? new Update(metadata) : null;
}
