import { bridge } from "./bridge";
import { invoke } from "./core";

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;

export async function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const handlerId = bridge().transformCallback((message) => handler(message as ShellEvent<T>));
  const eventId = await invoke<number>("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  return () => {
    bridge().unregisterCallback(handlerId);
    void invoke("plugin:event|unlisten", { event, eventId });
  };
}
