// The name under which the music service knows a song: SHA-256 of title, artist and application id
// joined with nothing between them, as 64 lower-case hexadecimal digits.
export async function songHashOf(title: string, artist: string, app: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(title + artist + app));
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}
