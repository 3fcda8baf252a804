import { fromBase64, toBase64 } from "./bytes";
import { invoke } from "./core";

// A fetch over the native HTTP plugin, which reaches only the addresses of the allow list (and checks
// every redirect against it). Bodies are serialised by the platform, so FormData goes out as
// multipart/form-data with a boundary of its own, and a string as text/plain, unless the caller sets
// "Content-Type". The response's headers keep the native order; `url` is the final address.
//
//   "plugin:http|fetch"            {clientConfig: {method, url, headers: [name, value][], data: base64 | null},
//                                  respond: true, abort?: key} -> {status, statusText, url, headers, body: base64}
//                                  sent and answered in one call; its body may be 8 MiB
//   "plugin:http|fetch_cancel"     {abort: key} -> null: ends the request under that key, if it still runs
// Every request fails after two minutes at the most; a signal ends it sooner.

export interface HttpInit {
  method?: string;
  headers?: HeadersInit;
  body?: BodyInit | null;
  signal?: AbortSignal;
}

// What the plugin is asked to send.
export interface ClientConfig {
  method: string;
  url: string;
  headers: [string, string][];
  data: string | null;
}

interface ResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
}

interface WholeResponse extends ResponseHead {
  body: string;
}

// Statuses whose response has no body by definition.
const NULL_BODY = new Set([101, 103, 204, 205, 304]);

async function encodeBody(body: BodyInit, headers: Headers): Promise<string> {
  const serialised = new Response(body);
  const type = serialised.headers.get("content-type");
  if (type && !headers.has("content-type")) headers.set("content-type", type);
  return toBase64(new Uint8Array(await serialised.arrayBuffer()));
}

function aborted(): Error {
  return new DOMException("The request was cancelled", "AbortError");
}

// Settles as `work` does, or rejects with an AbortError as soon as the signal aborts, whichever comes
// first; `work` itself goes on, so the caller lets go of what it holds.
function unlessAborted<T>(work: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return work;
  return new Promise<T>((resolve, reject) => {
    const stop = () => reject(aborted());
    signal.addEventListener("abort", stop, { once: true });
    if (signal.aborted) stop();
    work.then(resolve, reject).finally(() => signal.removeEventListener("abort", stop));
  });
}

// The request under a signal goes with a key of its own, which an abort uses to end it; the program holds
// the key from the call on, so an abort at any later moment reaches the request.
async function cancellable(clientConfig: ClientConfig, signal: AbortSignal): Promise<WholeResponse> {
  const abort = crypto.randomUUID();
  const release = () => void invoke("plugin:http|fetch_cancel", { abort }).catch(() => {});
  signal.addEventListener("abort", release, { once: true });
  try {
    return await unlessAborted(
      invoke<WholeResponse>("plugin:http|fetch", { clientConfig, respond: true, abort }),
      signal,
    );
  } finally {
    signal.removeEventListener("abort", release);
  }
}

export async function fetch(url: string | URL, init: HttpInit = {}): Promise<Response> {
  const signal = init.signal;
  if (signal?.aborted) throw aborted();
  const headers = new Headers(init.headers);
  // Most requests have no body: no step to wait for.
  const data = init.body == null ? null : await unlessAborted(encodeBody(init.body, headers), signal);
  // An abort that came once that step had settled has fired already: no listener added below sees it.
  if (signal?.aborted) throw aborted();
  const clientConfig = { method: (init.method ?? "GET").toUpperCase(), url: String(url), headers: [...headers], data };
  const answer = signal
    ? await cancellable(clientConfig, signal)
    : await invoke<WholeResponse>("plugin:http|fetch", { clientConfig, respond: true });
  const response = new Response(NULL_BODY.has(answer.status) ? null : fromBase64(answer.body), {
    status: answer.status,
    statusText: answer.statusText,
    headers: answer.headers,
  });
  Object.defineProperty(response, "url", { value: answer.url });
  return response;
}
