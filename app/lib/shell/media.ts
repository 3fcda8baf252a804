import { invoke } from "./core";

// Releases the media-session library now (it reports the playing media); resolves when none is loaded.
// The update install calls it first, since installing ends the process without the exit clean-up.
//   "shutdown_dll" {} -> null
export async function shutdownDll(): Promise<void> {
  await invoke("shutdown_dll");
}
