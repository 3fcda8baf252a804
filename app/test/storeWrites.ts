import { vi } from "vitest";
import { StoreFileStorage } from "~/stores/StoreFileStorage";

// The writes of every persisted store from now on. `ended()` settles once each write asked for so far has
// ended, written or dropped (a file that could not be opened): what it leaves on the fake disk is there by
// then, and a write that should not have been asked for shows among them. Restored with the other mocks.
export function watchWrites() {
  const setItem = vi.spyOn(StoreFileStorage.prototype, "setItem");
  return { ended: () => Promise.all(setItem.mock.results.map((result) => result.value)) };
}
