import { deleteToken, getToken, setToken } from "~/lib/shell/credentials";
import { moveStoredToken } from "./moveStoredToken";

// The one home of the bearer token: the desktop's credential storage. Operations run one at a time in the
// order they were asked for (the native side runs them on a pool), each after the run's token move, which
// happens once and whose failure fails none of them.
//
// The token last read or written is kept in memory, so a get reads the storage only while none is known:
// every set and rotation replaces it, and a delete (the logout) or a failed write drops it. A get asked
// while the last operation asked is a get still under way shares that one's read: a burst of requests
// then waits for one storage round trip, not one each in turn.
//
// A delete (the logout) starts a new generation: a rotation from a request begun in an older one is
// dropped, so a late response can never sign the user in again after a logout.

let move: Promise<void> | undefined;
let queue: Promise<unknown> = Promise.resolve();
let generation = 0;
let sharedGet: Promise<string | null> | undefined;
let known: { token: string | null } | undefined;

async function read(): Promise<string | null> {
  if (known) return known.token;
  const token = await getToken();
  known = { token };
  return token;
}

async function write(token: string): Promise<void> {
  known = undefined;
  await setToken(token);
  known = { token };
}

function inTurn<T>(operation: () => Promise<T>): Promise<T> {
  sharedGet = undefined;
  move ??= moveStoredToken().catch(() => {});
  const moved = move;
  const result = queue.then(() => moved).then(operation);
  queue = result.catch(() => {});
  return result;
}

export const TokenStore = {
  // The stored token, or null when none is stored.
  get(): Promise<string | null> {
    if (sharedGet) return sharedGet;
    const got = inTurn(read);
    const unshare = () => {
      if (sharedGet === got) sharedGet = undefined;
    };
    got.then(unshare, unshare);
    sharedGet = got;
    return got;
  },

  set: (token: string): Promise<void> => inTurn(() => write(token)),

  delete: (): Promise<void> =>
    inTurn(async () => {
      known = undefined;
      await deleteToken();
      generation++;
    }),

  // The generation a request begins in, for `rotate`.
  generation: (): number => generation,

  // Stores a token that a response handed over, unless a delete happened since the request began.
  rotate: (token: string, since: number): Promise<void> =>
    inTurn(async () => {
      if (since === generation) await write(token);
    }),
};
