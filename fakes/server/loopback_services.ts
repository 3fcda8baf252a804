import { readFileSync } from "node:fs";
import { type AddressInfo, createServer } from "node:net";
import { resolve } from "node:path";

const BUILT_IN = resolve(import.meta.dirname, "../../config/services.json");

let refusing: Promise<number> | undefined;

// The port of a loopback listener that resets every connection the moment it comes, held for the whole
// run: a request to it fails at once and every time, where a port merely found free could meanwhile be
// taken by anything. One per test process, which it does not keep alive.
export function refusingPort(): Promise<number> {
  refusing ??= new Promise((resolvePort, reject) => {
    const server = createServer((socket) => socket.resetAndDestroy());
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      server.unref();
      resolvePort((server.address() as AddressInfo).port);
    });
  });
  return refusing;
}

// Every built-in service address moved to the refusing listener, keeping its scheme and path, so that a
// test never reaches out even for a service it does not fake; `fakes` take precedence. Entries that are
// no address (the converter archive's digest) stay as they are.
export async function loopbackServices(fakes: Record<string, string> = {}): Promise<Record<string, string>> {
  const port = await refusingPort();
  const builtIn = JSON.parse(readFileSync(BUILT_IN, "utf8")) as Record<string, string>;
  const services: Record<string, string> = {};
  for (const [name, value] of Object.entries(builtIn)) {
    const url = URL.canParse(value.replaceAll("@", "")) ? new URL(value.replaceAll("@", "")) : undefined;
    services[name] = url ? `${url.protocol}//127.0.0.1:${port}${url.pathname === "/" ? "" : url.pathname}` : value;
  }
  return { ...services, ...fakes };
}
