import { serviceAddress } from "~/lib/net/services";
import { fetch, type HttpInit } from "~/lib/shell/http";
import { TokenStore, type TokenStoreOf } from "./TokenStore";

const SLASH = 47;

// Whether `address` is on the Moravel API's origin: parsed, without userinfo, and with the scheme, host and
// port the parser normalises equal to the configured API's. Text comparisons would let a lookalike host
// ("api.moravel.example.evil") or a userinfo trick receive the token.
export function isApiAddress(address: string): boolean {
  // The origin's own text and then "/" leave the parser nothing to read differently in the authority, and
  // every request to the API is written so: the parse is spared for them (an opaque origin has no text).
  const origin = apiOrigin();
  if (origin !== "null" && address.startsWith(origin) && address.charCodeAt(origin.length) === SLASH) return true;
  if (!URL.canParse(address)) return false;
  const url = new URL(address);
  return url.username === "" && url.password === "" && url.origin === origin;
}

// The configured API's origin, parsed again only when the configured address changes.
let parsedApi: { address: string; origin: string } | undefined;
function apiOrigin(): string {
  const configured = serviceAddress("moravel_api");
  if (parsedApi?.address !== configured) parsedApi = { address: configured, origin: new URL(configured).origin };
  return parsedApi.origin;
}

// The token a response hands over in its "authorization" header, or null. The first "Bearer " is taken
// off wherever it stands, as the server writes it; a bare "Bearer" hands over nothing.
function rotatedToken(response: Response): string | null {
  const value = response.headers.get("authorization");
  if (value === null || value.trim() === "Bearer") return null;
  const token = value.replace("Bearer ", "");
  return token.trim() === "" ? null : token;
}

// A request to the Moravel API with the stored token, taking over the new token a response may carry
// (whatever its status). Other addresses go out with the caller's headers and hand over nothing. A failing
// credential storage fails the request, also when the response has already arrived.
export function createMVFetch(tokens: TokenStoreOf) {
  return async function MVFetch(address: string, init: HttpInit = {}): Promise<Response> {
    if (!isApiAddress(address)) return fetch(address, init);
    const generation = tokens.generation();
    const token = await tokens.get();
    const headers = new Headers(init.headers);
    // Headers are matched without regard to case, so the caller's own "authorization" is replaced.
    if (token) headers.set("Authorization", `Bearer ${token}`);
    const response = await fetch(address, { ...init, headers });
    const rotated = isApiAddress(response.url) ? rotatedToken(response) : null;
    if (rotated !== null) await tokens.rotate(rotated, generation);
    return response;
  };
}

export const MVFetch = createMVFetch(TokenStore);
