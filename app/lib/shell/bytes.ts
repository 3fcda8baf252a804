// Bytes cross the bridge as base64 text.

export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

// The engine's own decoder, where it has one (the program's WebKit does): it makes neither a string of the
// whole body nor a loop over it, for every response the page reads.
const engineDecoder = (Uint8Array as { fromBase64?: (text: string) => Uint8Array<ArrayBuffer> }).fromBase64?.bind(
  Uint8Array,
);

export function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  if (engineDecoder) return engineDecoder(text);
  const binary = atob(text);
  const bytes = new Uint8Array(new ArrayBuffer(binary.length));
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
