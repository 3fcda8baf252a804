import { invoke } from "./core";

// Client of the native key-value store plugin. The contract with the native side:
//
//   "plugin:store|load"   {path: string, options: {autoSave: false}}   -> rid: number
//       Opens the store file `path` (relative to the application data folder), reading it the first time;
//       opening a path that is already open yields the same resource id and content. A file that exists but
//       is not a JSON object rejects with the parse error and is never overwritten.
//   "plugin:store|get"    {rid, key: string}                    -> [value: unknown, exists: boolean]
//       `value` is null when the key is absent.
//   "plugin:store|set"    {rid, key: string, value: unknown}    -> null   (in memory only)
//   "plugin:store|delete" {rid, key: string}                    -> boolean (whether the key existed)
//   "plugin:store|save"   {rid}                                 -> null   (writes the whole object to the file)
//
// Every rejection carries the plugin's error text.

export interface StoreFile {
  get(key: string): Promise<unknown | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  save(): Promise<void>;
}

export async function loadStore(path: string): Promise<StoreFile> {
  const rid = await invoke<number>("plugin:store|load", { path, options: { autoSave: false } });
  return {
    async get(key) {
      const [value, exists] = await invoke<[unknown, boolean]>("plugin:store|get", { rid, key });
      return exists ? value : undefined;
    },
    async set(key, value) {
      await invoke("plugin:store|set", { rid, key, value });
    },
    delete: (key) => invoke<boolean>("plugin:store|delete", { rid, key }),
    async save() {
      await invoke("plugin:store|save", { rid });
    },
  };
}
