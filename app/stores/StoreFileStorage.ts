import { create, type StateCreator } from "zustand";
import { persist, type PersistStorage, type StorageValue } from "zustand/middleware";
import { isRecord, parseJson } from "~/lib/json/shapes";
import { loadStore, type StoreFile } from "~/lib/shell/store";

// The stored form of a persisted store: the compact JSON text T of {state, version}, wrapped as the
// compact JSON text U of {json: T}. U is the string kept under the store's key.
export const PersistedEnvelope = {
  encode<S>(value: StorageValue<S>): string {
    return JSON.stringify({ json: JSON.stringify(value) });
  },

  // Anything unusable reads as nothing stored, so the built-in state stays.
  decode<S>(stored: unknown): StorageValue<S> | null {
    if (typeof stored !== "string") return null;
    const outer = parseJson(stored);
    if (!isRecord(outer) || typeof outer.json !== "string") return null;
    return (parseJson(outer.json) ?? null) as StorageValue<S> | null;
  },
};

// Persistence of one store file: opened at first use and kept for the run. A file the plugin cannot open
// makes every read and write fail for the run, so it is never overwritten.
export class StoreFileStorage<S> implements PersistStorage<S> {
  private file?: Promise<StoreFile>;
  private writes: Promise<void> = Promise.resolve();

  constructor(private readonly path: string) {}

  private open(): Promise<StoreFile> {
    this.file ??= loadStore(this.path);
    return this.file;
  }

  async getItem(key: string): Promise<StorageValue<S> | null> {
    const file = await this.open();
    return PersistedEnvelope.decode<S>(await file.get(key));
  }

  setItem(key: string, value: StorageValue<S>): Promise<void> {
    const text = PersistedEnvelope.encode(value);
    return this.enqueue(async (file) => {
      await file.set(key, text);
      await file.save();
    });
  }

  removeItem(key: string): Promise<void> {
    return this.enqueue(async (file) => {
      await file.delete(key);
      await file.save();
    });
  }

  // Writes go out one after another in the order of the changes; a failed one shows nothing and the next
  // change writes the whole state again.
  private enqueue(step: (file: StoreFile) => Promise<void>): Promise<void> {
    this.writes = this.writes.then(async () => step(await this.open())).catch(() => {});
    return this.writes;
  }
}

// Every top-level stored member replaces the current one whole; operations stay the built-in ones.
export function shallowMerge<S extends object>(stored: unknown, current: S): S {
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return current;
  const merged: Record<string, unknown> = { ...(current as Record<string, unknown>), ...stored };
  for (const [name, member] of Object.entries(current)) {
    if (typeof member === "function") merged[name] = member;
  }
  return merged as S;
}

export interface PersistOptions<S> {
  // How the stored state joins the built-in one (default: `shallowMerge`). A store whose members need
  // checking gives its own, which can drop a stored member of the wrong shape before merging.
  merge?: (stored: unknown, current: S) => S;
}

// What a persisted store offers beside zustand's API: the end of its read. zustand's `hasHydrated()` stays
// false after a failed read, so callers that must wait for the stored state (or its absence) use these.
export interface ReadSignal {
  // Settles once the stored state has been read and merged, or its read has failed; never rejects.
  readonly readSettled: Promise<void>;
  hasReadSettled(): boolean;
}

// A store persisted under `key` of the store file `path`, version 0, without migration.
//
// Nothing is written before the stored state has been read: a change made earlier lives in memory, the
// read merges over it (stored members win), and then the merged state is written. Writing the built-in
// state before the read would lose the user's data when the program quits in that window.
export function persistedStore<S extends object>(
  path: string,
  key: string,
  initializer: StateCreator<S>,
  options: PersistOptions<S> = {},
) {
  const files = new StoreFileStorage<S>(path);
  let read = false;
  let changedBeforeRead = false;
  let settle!: () => void;
  const readSettled = new Promise<void>((resolve) => (settle = resolve));
  const storage: PersistStorage<S> = {
    getItem: (name) => files.getItem(name),
    setItem: (name, value) => {
      if (read) return files.setItem(name, value);
      changedBeforeRead = true;
    },
    removeItem: (name) => files.removeItem(name),
  };
  const store = create<S>()(
    persist(initializer, {
      name: key,
      version: 0,
      storage,
      merge: options.merge ?? shallowMerge,
      // Called after the merge, and also when the read failed.
      onRehydrateStorage: () => () => {
        read = true;
        // Setting the same state notifies nobody but writes it.
        if (changedBeforeRead) void store.setState(store.getState());
        settle();
      },
    }),
  );
  const signal: ReadSignal = { readSettled, hasReadSettled: () => read };
  return Object.assign(store, signal);
}
