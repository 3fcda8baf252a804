import { fromBase64, toBase64 } from "~/lib/shell/bytes";
import type { ClientConfig } from "~/lib/shell/http";
import type { FakeBridge } from "./fake";

// The native http plugin for tests: requests go out through node's own fetch (so to a loopback fake),
// with the plugin's command shapes. Every request the page made is kept in `sent`, in order.
export function installFakeHttp(fake: FakeBridge) {
  const pending = new Map<number, { request: Request; controller: AbortController }>();
  const bodies = new Map<number, Promise<ArrayBuffer>>();
  const sent: { method: string; url: string; headers: [string, string][] }[] = [];
  let nextRid = 1000;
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
  fake.on("plugin:http|fetch", async ({ clientConfig, respond }) => {
    const { method, url, headers, data } = clientConfig as ClientConfig;
    const controller = new AbortController();
    const body = data === null ? undefined : fromBase64(data);
    const request = new Request(url, { method, headers, body, signal: controller.signal });
    sent.push({ method, url, headers });
    if (respond === true) {
      const response = await send(request);
      return { ...head(response), body: toBase64(new Uint8Array(await response.arrayBuffer())) };
    }
    const rid = nextRid++;
    pending.set(rid, { request, controller });
    return rid;
  });
  fake.on("plugin:http|fetch_send", async ({ rid }) => {
    const entry = pending.get(rid as number);
    if (!entry) throw "resource id not found";
    const response = await send(entry.request);
    pending.delete(rid as number);
    bodies.set(rid as number, response.arrayBuffer());
    return { ...head(response), rid };
  });
  fake.on("plugin:http|fetch_read_body", async ({ rid }) => {
    const body = bodies.get(rid as number);
    if (!body) throw "resource id not found";
    bodies.delete(rid as number);
    return toBase64(new Uint8Array(await body));
  });
  fake.on("plugin:http|fetch_cancel", ({ rid }) => {
    pending.get(rid as number)?.controller.abort();
    return null;
  });
  // A request that the page let go before sending it.
  fake.on("plugin:resources|close", ({ rid }) => {
    pending.delete(rid as number);
    return null;
  });
  return { sent };
}
