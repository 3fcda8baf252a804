import { fromBase64, toBase64 } from "./bytes";
import { invoke } from "./core";

// A fetch over the native HTTP plugin, which reaches only the addresses of the allow list (and checks
// every redirect against it). Bodies are serialised by the platform, so FormData goes out as
// multipart/form-data with a boundary of its own, and a string as text/plain, unless the caller sets
// "Content-Type". The response's headers keep the native order; `url` is the final address.
//
//   "plugin:http|fetch"            {clientConfig: {method, url, headers: [name, value][], data: base64 | null}} -> rid
//   "plugin:http|fetch_send"       {rid} -> {status, statusText, url, headers: [name, value][], rid}
//   "plugin:http|fetch_read_body"  {rid} -> base64 body
//   "plugin:http|fetch_cancel"     {rid} -> null

export interface HttpInit {
  method?: string;
  headers?: HeadersInit;
  body?: BodyInit | null;
  signal?: AbortSignal;
}

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
}

// Statuses whose response has no body by definition.
const NULL_BODY = new Set([101, 103, 204, 205, 304]);

async function encodeBody(body: BodyInit | null | undefined, headers: Headers): Promise<string | null> {
  if (body === null || body === undefined) return null;
  const serialised = new Response(body);
  const type = serialised.headers.get("content-type");
  if (type && !headers.has("content-type")) headers.set("content-type", type);
  return toBase64(new Uint8Array(await serialised.arrayBuffer()));
}

function aborted(): Error {
  return new DOMException("The request was cancelled", "AbortError");
}

export async function fetch(url: string | URL, init: HttpInit = {}): Promise<Response> {
  const signal = init.signal;
  if (signal?.aborted) throw aborted();
  const headers = new Headers(init.headers);
  const data = await encodeBody(init.body, headers);
  const rid = await invoke<number>("plugin:http|fetch", {
    clientConfig: { method: (init.method ?? "GET").toUpperCase(), url: String(url), headers: [...headers], data },
  });
  const cancel = () => void invoke("plugin:http|fetch_cancel", { rid }).catch(() => {});
  signal?.addEventListener("abort", cancel, { once: true });
  try {
    const head = await invoke<ResponseHead>("plugin:http|fetch_send", { rid });
    const body = fromBase64(await invoke<string>("plugin:http|fetch_read_body", { rid }));
    const response = new Response(NULL_BODY.has(head.status) ? null : body, {
      status: head.status,
      statusText: head.statusText,
      headers: head.headers,
    });
    Object.defineProperty(response, "url", { value: head.url });
    return response;
  } catch (error) {
    if (signal?.aborted) throw aborted();
    throw error;
  } finally {
    signal?.removeEventListener("abort", cancel);
  }
}
