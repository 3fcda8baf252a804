import { invoke } from "./core";

// Releases the media-session library; no "media-update" comes until the program starts again.
export async function shutdownMediaLibrary(): Promise<void> {
  await invoke("shutdown_dll");
}
