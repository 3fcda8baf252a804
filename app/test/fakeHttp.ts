import { fromBase64, toBase64 } from "~/lib/shell/bytes";
import type { ClientConfig } from "~/lib/shell/http";
import type { FakeBridge } from "./fake";

// The native http plugin for tests: requests go out through node's own fetch (so to a loopback fake),
// with the plugin's command shapes. Every request the page made is kept in `sent`, in order.
export function installFakeHttp(fake: FakeBridge) {
  const running = new Map<string, AbortController>();
  const sent: { method: string; url: string; headers: [string, string][] }[] = [];
  const send = async (request: Request) => {
    try {
      return await fetch(request);
    } catch (error) {
      throw `error sending request for url (${request.url}): ${String(error)}`;
    }
  };
  const head = (response: Response) => ({
    status: response.status,
    statusText: response.statusText,
    url: response.url,
    headers: [...response.headers],
  });
  fake.on("plugin:http|fetch", async ({ clientConfig, abort }) => {
    const { method, url, headers, data } = clientConfig as ClientConfig;
    const controller = new AbortController();
    if (typeof abort === "string") running.set(abort, controller);
    const body = data === null ? undefined : fromBase64(data);
    sent.push({ method, url, headers });
    try {
      const response = await send(new Request(url, { method, headers, body, signal: controller.signal }));
      return { ...head(response), body: toBase64(new Uint8Array(await response.arrayBuffer())) };
    } finally {
      if (typeof abort === "string") running.delete(abort);
    }
  });
  fake.on("plugin:http|fetch_cancel", ({ abort }) => {
    running.get(abort as string)?.abort();
    return null;
  });
  return { sent };
}
