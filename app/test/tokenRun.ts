import type { TokenStoreOf } from "~/lib/auth/TokenStore";

// The program's token store lives for one run: its move, the token it knows and its generation. A test file
// whose cases each need a run of their own mocks the store's module so that its `TokenStore` is this
// stand-in, which hands every call to the case's own store (`current()`). MVFetch keeps the object it was
// made with, so the stand-in stays the same object and only what it forwards to changes.
export function forwardTo(current: () => TokenStoreOf): TokenStoreOf {
  return {
    get: () => current().get(),
    set: (token) => current().set(token),
    delete: () => current().delete(),
    generation: () => current().generation(),
    rotate: (token, since) => current().rotate(token, since),
  };
}
