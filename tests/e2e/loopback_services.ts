import { readFileSync } from "node:fs";
import { resolve } from "node:path";

const BUILT_IN = resolve(import.meta.dirname, "../../config/services.json");

// Every built-in service address moved to a loopback port where nothing listens, keeping its scheme and
// path, so that a test never reaches out even for a service it does not fake; `fakes` take precedence.
// Entries that are no address (the converter archive's digest) stay as they are.
export function loopbackServices(deadPort: number, fakes: Record<string, string> = {}): Record<string, string> {
  const builtIn = JSON.parse(readFileSync(BUILT_IN, "utf8")) as Record<string, string>;
  const services: Record<string, string> = {};
  for (const [name, value] of Object.entries(builtIn)) {
    const url = URL.canParse(value.replaceAll("@", "")) ? new URL(value.replaceAll("@", "")) : undefined;
    services[name] = url ? `${url.protocol}//127.0.0.1:${deadPort}${url.pathname === "/" ? "" : url.pathname}` : value;
  }
  return { ...services, ...fakes };
}
