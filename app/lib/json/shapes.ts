// Shape checks for outside JSON: a value is read only after its kind is known, and a missing member
// fails as a `MalformedError` that the caller drops or skips.

export class MalformedError extends Error {
  constructor(what: string) {
    super(`malformed ${what}`);
    this.name = "MalformedError";
  }
}

export type JsonRecord = Record<string, unknown>;

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function record(value: unknown, what: string): JsonRecord {
  if (!isRecord(value)) throw new MalformedError(what);
  return value;
}

export function list(value: unknown, what: string): unknown[] {
  if (!Array.isArray(value)) throw new MalformedError(what);
  return value;
}

export function text(value: unknown, what: string): string {
  if (typeof value !== "string") throw new MalformedError(what);
  return value;
}

// Parses a JSON text; undefined when it is not JSON.
export function parseJson(raw: unknown): unknown {
  if (typeof raw !== "string" || raw === "") return undefined;
  try {
    return JSON.parse(raw);
  } catch {
    return undefined;
  }
}
