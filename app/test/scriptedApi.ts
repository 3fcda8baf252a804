import { fromBase64, toBase64 } from "~/lib/shell/bytes";
import type { ClientConfig } from "~/lib/shell/http";
import { Changes } from "../../fakes/server/changes";
import type { FakeBridge } from "./fake";

export const API = "https://api.mv.localhost:8443";

export interface SentRequest {
  method: string;
  url: string;
  headers: Headers;
  body: string;
}

export interface ScriptedReply {
  status?: number;
  headers?: [string, string][];
  body?: string;
  // The final address after redirects (default: the request's).
  url?: string;
}

// The http plugin of the fake bridge answering from `answer`, for tests of the API's callers without a
// server; `answer` may wait to make responses arrive in another order. Requests are kept in `sent`, and
// `untilSent(count)` settles once that many have been made.
export function scriptHttp(fake: FakeBridge, answer: (request: SentRequest) => ScriptedReply | Promise<ScriptedReply>) {
  fake.services.moravel_api = API;
  const sent: SentRequest[] = [];
  const changes = new Changes();
  const head = (request: SentRequest, reply: ScriptedReply) => ({
    status: reply.status ?? 200,
    statusText: "",
    url: reply.url ?? request.url,
    headers: reply.headers ?? [],
  });
  const encoded = (reply: ScriptedReply) => toBase64(new TextEncoder().encode(reply.body ?? ""));
  fake.on("plugin:http|fetch", async ({ clientConfig }) => {
    const { method, url, headers, data } = clientConfig as ClientConfig;
    const request: SentRequest = {
      method,
      url,
      headers: new Headers(headers),
      body: data === null ? "" : new TextDecoder().decode(fromBase64(data)),
    };
    sent.push(request);
    changes.notify();
    const reply = await answer(request);
    return { ...head(request, reply), body: encoded(reply) };
  });
  return { sent, untilSent: (count: number) => changes.until(() => sent.length >= count) };
}
