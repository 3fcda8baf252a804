// The program's application data folder on a desktop, and store files placed there before it starts, as
// the program itself would have written them.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// The program's identifier, which names its folder under the XDG data folder.
export const IDENTIFIER = "app.moravel.companion";

export const appDataFolderIn = (dataHome: string) => join(dataHome, IDENTIFIER);

// Each value is written as JSON (a string as it is, for files that must not parse), readable by the user alone.
export function placeStoreFiles(dataHome: string, files: Record<string, unknown>): void {
  const folder = appDataFolderIn(dataHome);
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  for (const [name, content] of Object.entries(files)) {
    writeFileSync(join(folder, name), typeof content === "string" ? content : JSON.stringify(content), { mode: 0o600 });
  }
}
