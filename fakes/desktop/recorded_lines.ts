import { readFileSync } from "node:fs";

// The lines a recording process has written whole to `path` so far: a line still being written, without
// its newline yet, is left for the next read. None while the file is missing.
export function recordedLines(path: string): string[] {
  let text: string;
  try {
    text = readFileSync(path, "utf8");
  } catch {
    return [];
  }
  return text
    .slice(0, text.lastIndexOf("\n") + 1)
    .split("\n")
    .filter(Boolean);
}
