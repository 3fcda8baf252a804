import type { QueryClient } from "@tanstack/react-query";
import { userQuery } from "~/lib/auth/user";
import { address, path } from "~/lib/net/address";
import { nonEmpty } from "~/lib/net/nonEmpty";
import { serviceAddress } from "~/lib/net/services";

// The website's public music history of the user whose record is loaded now; undefined without a usable id.
export function musicHistoryLink(queryClient: QueryClient): string | undefined {
  const user = queryClient.getQueryData(userQuery.queryKey);
  try {
    return address(serviceAddress("moravel_website"), path`/music/${nonEmpty(user?.ID)}`);
  } catch {
    return undefined;
  }
}
