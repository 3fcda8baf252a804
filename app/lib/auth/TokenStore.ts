import { deleteToken, getToken, setToken } from "~/lib/shell/credentials";
import { moveStoredToken } from "./moveStoredToken";

// The one home of the bearer token: the desktop's credential storage. Operations run one at a time in the
// order they were asked for (the native side runs them on a pool), each after the run's token move, which
// happens once and whose failure fails none of them.
//
// A get asked while the last operation asked is a get still under way reads what that one reads (nothing
// comes between them), so it shares that read: a burst of requests then waits for one storage round trip,
// not one each in turn. A settled get is never shared, so a later get reads the storage again.
//
// A delete (the logout) starts a new generation: a rotation from a request begun in an older one is
// dropped, so a late response can never sign the user in again after a logout.

// The store of one run; the program makes one (`TokenStore`), a test one per case.
export function createTokenStore() {
  let move: Promise<void> | undefined;
  let queue: Promise<unknown> = Promise.resolve();
  let generation = 0;
  let sharedGet: Promise<string | null> | undefined;

  function inTurn<T>(operation: () => Promise<T>): Promise<T> {
    sharedGet = undefined;
    move ??= moveStoredToken().catch(() => {});
    const moved = move;
    const result = queue.then(() => moved).then(operation);
    queue = result.catch(() => {});
    return result;
  }

  return {
    // The stored token, or null when none is stored.
    get(): Promise<string | null> {
      if (sharedGet) return sharedGet;
      const read = inTurn(getToken);
      const unshare = () => {
        if (sharedGet === read) sharedGet = undefined;
      };
      read.then(unshare, unshare);
      sharedGet = read;
      return read;
    },

    set: (token: string): Promise<void> => inTurn(() => setToken(token)),

    delete: (): Promise<void> =>
      inTurn(async () => {
        await deleteToken();
        generation++;
      }),

    // The generation a request begins in, for `rotate`.
    generation: (): number => generation,

    // Stores a token that a response handed over, unless a delete happened since the request began.
    rotate: (token: string, since: number): Promise<void> =>
      inTurn(async () => {
        if (since === generation) await setToken(token);
      }),
  };
}

export type TokenStoreOf = ReturnType<typeof createTokenStore>;

export const TokenStore = createTokenStore();
