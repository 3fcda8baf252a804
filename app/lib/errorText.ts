// The text of a failure: native commands reject with their error text, other code with an Error.
export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}
