import { invoke } from "./core";

//   "plugin:clipboard-manager|write_text" {text} -> null
export async function writeText(text: string): Promise<void> {
  await invoke("plugin:clipboard-manager|write_text", { text });
}
