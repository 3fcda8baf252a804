import { invoke } from "./core";

// Ends the process and starts the program again; the promise never settles when it works.
export async function restart(): Promise<void> {
  await invoke("plugin:process|restart");
}
