import { bridge } from "./bridge";

// Channels travel as this marked text; native code sends messages to the callback id, in order.
const CHANNEL_PREFIX = "__CHANNEL__:";

export class Channel<T> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};

  constructor() {
    this.id = bridge().transformCallback((message) => this.onmessage(message as T));
  }

  close(): void {
    bridge().unregisterCallback(this.id);
  }

  toJSON(): string {
    return `${CHANNEL_PREFIX}${this.id}`;
  }
}

const uncarried = (what: string) => `the command's arguments hold ${what}, which cannot cross to the program`;

// The JSON form of a value, made in one walk: what JSON.stringify and JSON.parse would give together
// (toJSON applied, undefined members left out, undefined items and non-finite numbers as null), except
// that a function or a Symbol, which would silently vanish on the way, refuses the call.
function plain(value: unknown, key: string, open = new Set<object>()): unknown {
  if (typeof (value as { toJSON?: unknown } | null)?.toJSON === "function") {
    value = (value as { toJSON: (key: string) => unknown }).toJSON(key);
  }
  if (typeof value === "function") throw uncarried("a function");
  if (typeof value === "symbol") throw uncarried("a Symbol");
  if (typeof value === "bigint") throw new TypeError("a BigInt cannot be serialised to JSON");
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (value === null || typeof value !== "object") return value;
  if (value instanceof Number || value instanceof String || value instanceof Boolean) return value.valueOf();
  if (open.has(value)) throw new TypeError("a cyclic structure cannot be serialised to JSON");
  open.add(value);
  let copy: unknown;
  if (Array.isArray(value)) {
    copy = Array.from(value, (item, index) => plain(item, String(index), open) ?? null);
  } else {
    const members: Record<string, unknown> = {};
    for (const [name, member] of Object.entries(value)) {
      const converted = plain(member, name, open);
      if (converted !== undefined) members[name] = converted;
    }
    copy = members;
  }
  open.delete(value);
  return copy;
}

// Calls a native command with one object of named arguments. Rejects with the command's error text.
// Channels (and anything else with toJSON) are serialised before crossing the bridge.
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await bridge().invoke(cmd, plain(args, "") as Record<string, unknown>)) as T;
}
