import type { FakeBridge } from "./fake";

type Operation = "get" | "set" | "delete";

// The credential storage in memory, for tests. `stored` is the token it holds; an operation named in
// `failing` rejects with the storage's error, as when no Secret Service runs. `hold(operation)` keeps the
// next call of that operation pending until the returned function is called.
export function installFakeCredentials(fake: FakeBridge, token: string | null = null) {
  const held = new Map<Operation, Promise<void>[]>();
  const state = {
    stored: token,
    failing: new Set<Operation>(),
    hold(operation: Operation): () => void {
      let release!: () => void;
      held.set(operation, [...(held.get(operation) ?? []), new Promise<void>((resolve) => (release = resolve))]);
      return release;
    },
  };
  const run = async (operation: Operation, body: () => string | null): Promise<string | null> => {
    await held.get(operation)?.shift();
    if (state.failing.has(operation))
      throw "credential storage error: The name org.freedesktop.secrets was not provided";
    return body();
  };
  fake.on("get_token", () => run("get", () => state.stored));
  const store = (value: string | null) => () => {
    state.stored = value;
    return null;
  };
  fake.on("set_token", ({ token: value }) => run("set", store(value as string)));
  fake.on("delete_token", () => run("delete", store(null)));
  return state;
}
