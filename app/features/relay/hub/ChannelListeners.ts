// The listener registry both kinds of channel object share: event name to listeners, in the order added.
import type { ChatMessage } from "./types";

export type Listener<T> = (payload: T) => void;

// A channel's connection lost, or back after `awayMs`; told to every channel of that connection.
export type ConnectionChange = { state: "lost" } | { state: "back"; awayMs: number };

export interface ChannelEvents {
  "chat:message": ChatMessage;
  connection: ConnectionChange;
}

export class ChannelListeners<Events extends object = ChannelEvents> {
  readonly listeners = new Map<keyof Events, Set<Listener<never>>>();

  on<E extends keyof Events>(event: E, listener: Listener<Events[E]>): void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(listener);
  }

  off<E extends keyof Events>(event: E, listener: Listener<Events[E]>): void {
    const set = this.listeners.get(event);
    if (!set?.delete(listener)) return;
    if (set.size === 0) this.listeners.delete(event);
  }

  emit<E extends keyof Events>(event: E, payload: Events[E]): void {
    const set = this.listeners.get(event) as Set<Listener<Events[E]>> | undefined;
    if (!set) return;
    for (const listener of [...set]) listener(payload);
  }
}
