// Images from outside values are drawn only from https addresses; one starting "//" is read as https.
export function httpsImage(value: unknown): string | undefined {
  if (typeof value !== "string" || value === "") return undefined;
  try {
    const url = new URL(value.startsWith("//") ? `https:${value}` : value);
    return url.protocol === "https:" ? url.href : undefined;
  } catch {
    return undefined;
  }
}
