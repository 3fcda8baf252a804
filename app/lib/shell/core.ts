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

// Calls a native command with one object of named arguments. Rejects with the command's error text.
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  // Channels (and anything else with toJSON) are serialised before crossing the bridge; a function or a
  // Symbol would silently vanish on the way, so the call is refused instead.
  const plain = JSON.parse(
    JSON.stringify(args, (_key, value: unknown) => {
      if (typeof value === "function") throw uncarried("a function");
      if (typeof value === "symbol") throw uncarried("a Symbol");
      return value;
    }),
  ) as Record<string, unknown>;
  return (await bridge().invoke(cmd, plain)) as T;
}
