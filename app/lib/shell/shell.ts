import { invoke } from "./core";

// Opens an http, https or mailto address with the desktop's default handler (the system browser).
//   "plugin:shell|open" {path: address} -> null
export async function open(address: string): Promise<void> {
  await invoke("plugin:shell|open", { path: address });
}
