import { type QueryClient, queryOptions, useQuery } from "@tanstack/react-query";
import { isRecord } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";
import { MVFetch } from "./MVFetch";

export interface LinkedAccount {
  Provider: string;
  Username: string;
  Slug: string;
}

// The signed-in user as the API's "me" answers it, with the API's own field names; only these are read.
export interface UserRecord {
  ID: number | string;
  Slug: string;
  Accounts: LinkedAccount[];
  error?: unknown;
}

export async function fetchUser(): Promise<UserRecord> {
  const response = await MVFetch(address(serviceAddress("moravel_api"), path`/api/v2/app/me`));
  if (!response.ok) throw new Error("User not found");
  const record: unknown = await response.json();
  // Anything but an object is no record either.
  if (!isRecord(record) || record.error) throw new Error("User not found");
  return record as unknown as UserRecord;
}

export const userQuery = queryOptions({
  queryKey: ["user"],
  queryFn: fetchUser,
  staleTime: 300_000,
  retry: false,
});

// The user query's state: isLoading, isSuccess, isError and the record as `data`.
export const useUser = () => useQuery(userQuery);

// The first linked account of the given provider ("kick"), beside the query's loading and success.
export function useUserAccount(provider: string) {
  const { isLoading, isSuccess, data } = useUser();
  const account = data?.Accounts?.find((entry) => entry.Provider === provider);
  return { isLoading, isSuccess, account };
}

// After a sign-in or logout: every ["user"] query is fetched again at once, also those no page shows.
export function refreshUser(client: QueryClient): Promise<void> {
  return client.invalidateQueries({ queryKey: userQuery.queryKey, refetchType: "all" });
}
