// The listener registry both kinds of channel object share: event name to listeners, in the order added.

export type Listener<T> = (payload: T) => void;

export class ChannelListeners<T> {
  readonly listeners = new Map<string, Set<Listener<T>>>();

  on(event: string, listener: Listener<T>): void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(listener);
  }

  off(event: string, listener: Listener<T>): void {
    const set = this.listeners.get(event);
    if (!set?.delete(listener)) return;
    if (set.size === 0) this.listeners.delete(event);
  }

  emit(event: string, payload: T): void {
    const set = this.listeners.get(event);
    if (!set) return;
    for (const listener of [...set]) listener(payload);
  }
}
