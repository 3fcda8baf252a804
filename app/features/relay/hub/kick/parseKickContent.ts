import type { MessagePart } from "~/features/relay/hub/types";

// Kick's chat text to parts: words between emote tokens joined by single blanks, each "[emote:<id>:<name>]"
// an emote part when its name is plain. Hand-scanned so that a megabyte line, or one full of unclosed
// "[emote:1:" openings, is cut in one pass.

const OPENING = "[emote:";
const EMOTE = /\[emote:(\d+):([A-Za-z0-9_|-]+)\]/;

function isWhitespace(code: number): boolean {
  return (
    (code >= 9 && code <= 13) ||
    code === 32 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

// The pieces of a text: emote tokens ("[emote:", digits, ":", one or more characters other than "]", "]")
// and the words between whitespace runs, in order.
function pieces(content: string): string[] {
  const found: string[] = [];
  // Index of the next "]" at or after the scan position, or -1 when there is none left; only moves forward.
  let close = content.indexOf("]");
  const closeFrom = (from: number) => {
    if (close !== -1 && close < from) close = content.indexOf("]", from);
    return close;
  };
  // The end (exclusive) of an emote token starting at `at`, or -1.
  const tokenEnd = (at: number) => {
    if (!content.startsWith(OPENING, at)) return -1;
    let i = at + OPENING.length;
    const digits = i;
    while (i < content.length && isDigit(content.charCodeAt(i))) i++;
    if (i === digits || content[i] !== ":") return -1;
    const end = closeFrom(i + 1);
    return end > i + 1 ? end + 1 : -1;
  };
  let word = -1;
  const endWord = (at: number) => {
    if (word !== -1) found.push(content.slice(word, at));
    word = -1;
  };
  for (let i = 0; i < content.length;) {
    const end = content.charCodeAt(i) === 91 ? tokenEnd(i) : -1;
    if (end !== -1) {
      endWord(i);
      found.push(content.slice(i, end));
      i = end;
    } else if (isWhitespace(content.charCodeAt(i))) {
      endWord(i);
      i++;
    } else {
      if (word === -1) word = i;
      i++;
    }
  }
  endWord(content.length);
  return found;
}

export function parseKickContent(content: string, emoteHost: (id: string) => string): MessagePart[] {
  const parts: MessagePart[] = [];
  // The words since the last emote; pieces hold no whitespace at their ends, so joining needs no trim.
  let pending: string[] = [];
  const flush = () => {
    if (pending.length) parts.push({ type: "text", value: pending.join(" ").trim() });
    pending = [];
  };
  for (const piece of pieces(content)) {
    const emote = piece.startsWith(OPENING) ? EMOTE.exec(piece) : null;
    if (!emote) {
      pending.push(piece);
      continue;
    }
    flush();
    parts.push({ type: "emote", value: emote[2]!, src: emoteHost(emote[1]!) });
  }
  flush();
  return parts;
}
