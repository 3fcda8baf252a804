import { UnsafeAddressError } from "./address";

// A path value that must not be empty: an id or slug that would make an empty path step is never placed.
export function nonEmpty(value: string | number | undefined | null): string | number {
  if (value === undefined || value === null || String(value) === "") throw new UnsafeAddressError("");
  return value;
}
