import { execFile } from "node:child_process";
import type { Desktop } from "../fakes/desktop/desktop";

// The sign-in entry the program keeps in the Secret Service, read and written from outside, as a
// user's other tools would; the desktop must run with `secrets: "keyring"`.
const ENTRY = ["xdg:schema", "app.moravel.companion.Token", "service", "moravel"];

function secretTool(desktop: Desktop, args: string[], input?: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = execFile("secret-tool", args, { env: desktop.env, timeout: 10_000 }, (error, stdout) => {
      // lookup ends with 1 when nothing is stored
      if (error && !(args[0] === "lookup" && error.code === 1)) reject(error);
      else resolve(stdout);
    });
    child.stdin?.end(input);
  });
}

export async function storeToken(desktop: Desktop, token: string): Promise<void> {
  await secretTool(desktop, ["store", "--label=Moravel Sablo sign-in", ...ENTRY], token);
}

// The stored token, or null when none is stored.
export async function storedToken(desktop: Desktop): Promise<string | null> {
  const value = await secretTool(desktop, ["lookup", ...ENTRY]);
  return value === "" ? null : value;
}
