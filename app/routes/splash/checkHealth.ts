import { queryOptions } from "@tanstack/react-query";
import { isRecord } from "~/lib/json/shapes";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";
import { fetch } from "~/lib/shell/http";

// Healthy when the API's health answer, whatever its status, is an object with truthy `db` and `redis`.
// Sent without the token. A refused request or an answer that is not JSON fails the attempt too.
export async function checkHealth(): Promise<true> {
  const response = await fetch(address(serviceAddress("moravel_api"), path`/api/v1/global/health`));
  const answer: unknown = await response.json();
  if (!isRecord(answer) || !answer.db || !answer.redis) throw new Error("Moravel server health check failed");
  return true;
}

// The wait before retry n (0 for the first): 1, 2, 4, 8 s, then 10 s for every later one.
export const healthRetryDelay = (n: number) => Math.min(1000 * 2 ** n, 10_000);

export const healthQuery = queryOptions({
  queryKey: ["healthCheck"],
  queryFn: checkHealth,
  retry: true,
  retryDelay: healthRetryDelay,
});
