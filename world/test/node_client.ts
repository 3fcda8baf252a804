// A fetch and a WebSocket for node that trust the world's test CA and reach its host names on loopback
// (node resolves no "*.mv.localhost"), so the program's own chat hub can run against the world in a test.
import { readFileSync } from "node:fs";
import { request } from "node:https";
import type { LookupFunction } from "node:net";
import { WebSocket } from "ws";
import type { FetchFunction, WebSocketConstructor } from "../../app/features/relay/hub/types";
import type { Certificates } from "../../fakes/server/certificates";

// Every name is loopback, the certificate is still checked against the name asked for.
const loopback: LookupFunction = (_hostname, options, callback) => {
  if (options.all)
    (callback as (error: null, addresses: { address: string; family: number }[]) => void)(null, [
      { address: "127.0.0.1", family: 4 },
    ]);
  else callback(null, "127.0.0.1", 4);
};

export function worldClients(certificates: Certificates) {
  const ca = readFileSync(certificates.caFile);
  const fetchFunction: FetchFunction = (url, init = {}) =>
    new Promise((resolve, reject) => {
      const call = request(
        url,
        { method: init.method ?? "GET", headers: init.headers, ca, lookup: loopback },
        (response) => {
          const chunks: Buffer[] = [];
          response.on("data", (chunk: Buffer) => chunks.push(chunk));
          response.on("end", () => {
            const headers = new Headers();
            for (const [name, value] of Object.entries(response.headers))
              if (typeof value === "string") headers.set(name, value);
            resolve(new Response(Buffer.concat(chunks), { status: response.statusCode, headers }));
          });
          response.on("error", reject);
        },
      );
      call.on("error", reject);
      call.end(init.body);
    });
  const Socket = class extends WebSocket {
    constructor(url: string) {
      super(url, { ca, lookup: loopback });
    }
  } as unknown as WebSocketConstructor;
  return { fetch: fetchFunction, Socket };
}
