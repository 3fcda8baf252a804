import { invoke } from "./core";

// The program's own backdrop command: `appearance` is "mica", "acrylic" or "none", `theme` "dark" or "light".
export async function setAppearance(options: { theme: string; appearance: string }): Promise<void> {
  await invoke("set_appearance", options);
}
