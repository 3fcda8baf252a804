// The page's side of the native bridge. The program injects `__SABLO__` into the top frame before any
// page script runs; tests install a fake with `installBridge`. Nothing here touches `window` on import,
// because the root module also runs in node at build time.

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

export function bridge(): NativeBridge {
  if (installed) return installed;
  const injected = (globalThis as { __SABLO__?: NativeBridge }).__SABLO__;
  if (!injected) throw new Error("the native bridge is not available");
  return injected;
}

export function hasBridge(): boolean {
  return installed !== undefined || (globalThis as { __SABLO__?: unknown }).__SABLO__ !== undefined;
}
