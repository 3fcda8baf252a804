import { isRecord, parseJson } from "~/lib/json/shapes";

// The records of one "media-update" event: its payload is a JSON string holding the JSON array of the
// media sessions. Anything else drops the event; a record without a non-empty `app` is skipped, and a
// field of the wrong type counts as missing.
export interface MediaRecord {
  app: string;
  name?: string;
  artist?: string;
  cover?: string;
  duration: number;
  position: number;
  isPlaying: boolean;
}

const text = (value: unknown) => (typeof value === "string" ? value : undefined);
const seconds = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export function parseMediaUpdate(payload: unknown): MediaRecord[] | null {
  if (typeof payload !== "string") return null;
  const parsed = parseJson(payload);
  if (!Array.isArray(parsed)) return null;
  const records: MediaRecord[] = [];
  for (const item of parsed) {
    if (!isRecord(item)) continue;
    const record = item;
    const app = text(record.app);
    if (!app) continue;
    records.push({
      app,
      name: text(record.name),
      artist: text(record.artist),
      cover: text(record.cover),
      duration: seconds(record.duration),
      position: seconds(record.position),
      isPlaying: record.isPlaying === true,
    });
  }
  return records;
}
