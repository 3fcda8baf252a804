// The page's side of the native bridge. The program injects its bridge object into the top frame before
// any page script runs, under the global that config/app.json names (the shell reads the same file); tests
// install a fake with `installBridge`. Nothing here touches `window` on import, because the root module
// also runs in node at build time.
import { page } from "../../../config/app.json";

export interface NativeBridge {
  // Calls a native command; settles with the command's value or rejects with its error text.
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  // Registers a page function that native code can call by id (events, channels).
  transformCallback(callback: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  // The configured addresses of the outside services, read-only.
  readonly services: Readonly<Record<string, string>>;
}

let installed: NativeBridge | undefined;

export function installBridge(bridge: NativeBridge | undefined): void {
  installed = bridge;
}

function injected(): NativeBridge | undefined {
  return (globalThis as Record<string, unknown>)[page.bridgeGlobal] as NativeBridge | undefined;
}

export function bridge(): NativeBridge {
  if (installed) return installed;
  const found = injected();
  if (!found) throw new Error("the native bridge is not available");
  return found;
}
