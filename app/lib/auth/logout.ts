import type { QueryClient } from "@tanstack/react-query";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";
import { MVFetch } from "./MVFetch";
import { TokenStore } from "./TokenStore";
import { refreshUser } from "./user";

// The user menu's "Log out": only a 2xx answer signs out (token deleted, user fetched again, back to the
// boot stages). A refused or failed request, or a failed delete, leaves the user signed in, silently.
export async function logout(client: QueryClient, navigate: (to: string) => void): Promise<void> {
  try {
    const response = await MVFetch(address(serviceAddress("moravel_api"), path`/api/v2/app/auth/logout`), {
      method: "POST",
    });
    if (!response.ok) return;
    await TokenStore.delete();
  } catch {
    return;
  }
  void refreshUser(client);
  navigate("/splash/loader");
}
