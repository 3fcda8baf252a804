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

// Calls a native command with one object of named arguments. Rejects with the command's error text.
// The arguments cross in their JSON form, so channels (and anything else with toJSON) go as that.
// The bridge's own promise is handed on, not awaited in one more; a missing bridge rejects all the same.
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().invoke(cmd, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}
