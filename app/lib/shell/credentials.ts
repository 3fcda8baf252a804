import { invoke } from "./core";

// The bearer token in the desktop's credential storage (the program's own commands; our origin only).
//   "get_token" {} -> string | null;  "set_token" {token} -> null;  "delete_token" {} -> null
// Each rejects with the storage's error text, for example when no Secret Service runs.

export const getToken = () => invoke<string | null>("get_token");

export async function setToken(token: string): Promise<void> {
  await invoke("set_token", { token });
}

export async function deleteToken(): Promise<void> {
  await invoke("delete_token");
}
