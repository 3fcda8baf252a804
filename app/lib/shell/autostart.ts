import { invoke } from "./core";

// Start with the desktop session: a desktop entry in the autostart folder, written or removed.
//   "plugin:autostart|enable" {} -> null;  "plugin:autostart|disable" {} -> null
export async function enable(): Promise<void> {
  await invoke("plugin:autostart|enable");
}

export async function disable(): Promise<void> {
  await invoke("plugin:autostart|disable");
}
