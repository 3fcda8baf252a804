import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { recordedLines } from "./recorded_lines";

// The folders of a desktop that the stand-in needs (of `DesktopFolders` in session.ts).
interface DesktopFolders {
  root: string;
  data: string;
  config: string;
}

export interface SignInPart {
  // The API fake's control route that issues a fresh code (POST), and the CA that its certificate needs.
  codeAddress: string;
  caFile: string;
}

// `mimeapps.list` with `defaults` (mime type -> desktop entry) set in its default section; other lines,
// the program's own moravel handler among them, stay.
function withDefaults(text: string, defaults: Record<string, string>): string {
  const lines = text
    .split("\n")
    .filter((line) => line !== "" && !Object.keys(defaults).some((type) => line.startsWith(`${type}=`)));
  const added = Object.entries(defaults).map(([type, entry]) => `${type}=${entry}`);
  const section = lines.indexOf("[Default Applications]");
  if (section < 0) lines.push("[Default Applications]", ...added);
  else lines.splice(section + 1, 0, ...added);
  return `${lines.join("\n")}\n`;
}

// The system browser for tests: the desktop's default handler of http and https addresses, a script that
// records each address it is given in a file outside HOME and the XDG folders. With `signIn` it also plays
// the website's part of the sign-in: for "/sign-in/app" it takes a fresh code from the control route and
// opens "moravel://signin/CODE" through the desktop, which starts the program with the link as a user's
// browser would.
export class SystemBrowser {
  private constructor(readonly record: string) {}

  static install(folders: DesktopFolders, signIn?: SignInPart): SystemBrowser {
    const record = join(folders.root, "browser-opened.txt");
    const script = join(folders.root, "system-browser.sh");
    const website = signIn
      ? `case "$1" in
  */sign-in/app) code=$(curl -fsS --max-time 10 --cacert '${signIn.caFile}' -X POST '${signIn.codeAddress}') &&
    exec gio open "moravel://signin/$code" ;;
esac
`
      : "";
    writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n${website}`, { mode: 0o755 });
    const applications = join(folders.data, "applications");
    mkdirSync(applications, { recursive: true });
    writeFileSync(
      join(applications, "system-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=System browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
    );
    const mimeapps = join(folders.config, "mimeapps.list");
    const current = existsSync(mimeapps) ? readFileSync(mimeapps, "utf8") : "";
    writeFileSync(
      mimeapps,
      withDefaults(current, {
        "x-scheme-handler/http": "system-browser.desktop",
        "x-scheme-handler/https": "system-browser.desktop",
      }),
    );
    return new SystemBrowser(record);
  }

  // The addresses opened so far, in order.
  opened(): string[] {
    return recordedLines(this.record);
  }
}
