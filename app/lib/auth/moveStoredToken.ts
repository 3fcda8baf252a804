import { setToken } from "~/lib/shell/credentials";
import { loadStore } from "~/lib/shell/store";

// Earlier versions kept the token under "token" in "store.json". It moves into the credential storage,
// and the key leaves the file only once the storage holds it: when the file cannot be opened or the set
// fails, the file stays as it is and the next start tries again.
export async function moveStoredToken(): Promise<void> {
  const file = await loadStore("store.json");
  const token = await file.get("token");
  if (typeof token !== "string" || token === "") return;
  await setToken(token);
  await file.delete("token");
  await file.save();
}
