import { installBridge, type NativeBridge } from "~/lib/shell/bridge";
import { Changes } from "../../fakes/server/changes";

type Handler = (args: Record<string, unknown>) => unknown;

// A scriptable stand-in for the native bridge: commands answer from handlers; events are delivered by
// `emit`, as native code would. Every call is recorded in order, and reported on `changes` once recorded
// (before its handler runs), so that a test can wait for a call with `untilCalled`.
export class FakeBridge implements NativeBridge {
  readonly calls: { cmd: string; args: Record<string, unknown> }[] = [];
  readonly changes = new Changes();
  readonly services: Record<string, string> = {};
  private readonly handlers = new Map<string, Handler>();
  private readonly callbacks = new Map<number, (payload: unknown) => void>();
  private readonly listeners = new Map<number, { event: string; handler: number }>();
  private nextId = 1;

  constructor() {
    this.on("plugin:event|listen", ({ event, handler }) => {
      const id = this.nextId++;
      this.listeners.set(id, { event: event as string, handler: handler as number });
      return id;
    });
    this.on("plugin:event|unlisten", ({ eventId }) => {
      this.listeners.delete(eventId as number);
      return null;
    });
  }

  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  // Settles once `count` calls of `cmd` have been made since the start.
  untilCalled(cmd: string, count = 1): Promise<void> {
    return this.changes.until(() => this.calls.filter((call) => call.cmd === cmd).length >= count);
  }

  async invoke(cmd: string, sent: Record<string, unknown>): Promise<unknown> {
    // What the program receives: the arguments' JSON form, as the real bridge sends them.
    const args = JSON.parse(JSON.stringify(sent)) as Record<string, unknown>;
    this.calls.push({ cmd, args });
    this.changes.notify();
    const handler = this.handlers.get(cmd);
    if (!handler) throw `Command ${cmd} not found`;
    return handler(args);
  }

  transformCallback(callback: (payload: unknown) => void): number {
    const id = this.nextId++;
    this.callbacks.set(id, callback);
    return id;
  }

  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }

  emit(event: string, payload: unknown): void {
    for (const [id, listener] of this.listeners) {
      if (listener.event === event) this.callbacks.get(listener.handler)?.({ event, id, payload });
    }
  }

  sendToChannel(channelId: number, message: unknown): void {
    this.callbacks.get(channelId)?.(message);
  }
}

export function installFakeBridge(): FakeBridge {
  const fake = new FakeBridge();
  installBridge(fake);
  return fake;
}
