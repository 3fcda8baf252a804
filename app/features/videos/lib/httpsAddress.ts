// The one gate for video addresses taken from Kick's answers before they reach the native downloader:
// only an absolute https URL with a host passes, handed on as the URL parser serialises it.
export function httpsAddress(text: unknown): string | undefined {
  if (typeof text !== "string" || !URL.canParse(text)) return undefined;
  const url = new URL(text);
  return url.protocol === "https:" && url.hostname !== "" ? url.href : undefined;
}

export const UNSUPPORTED_ADDRESS = "Unsupported video address";
