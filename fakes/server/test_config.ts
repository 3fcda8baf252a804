import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Certificates } from "./certificates";
import { loopbackServices } from "./loopback_services";

// Writes the file that SABLO_TEST_CONFIG names and gives its path. `services` maps a service name to the
// base address that replaces the built-in one. The program's HTTP client adds the test CA; the web view
// accepts the fakes' certificate for the certificate's own hosts only.
export function writeTestConfig(dir: string, services: Record<string, string>, certificates?: Certificates): string {
  const path = join(dir, "sablo-test-config.json");
  const json = {
    services,
    ...(certificates && {
      ca_file: certificates.caFile,
      cert_file: certificates.certFile,
      fake_hosts: certificates.hosts,
    }),
  };
  writeFileSync(path, `${JSON.stringify(json, null, 2)}\n`);
  return path;
}

// The program's test configuration for stand-ins answering for `services`: every other built-in service
// goes to a loopback port that refuses, so that the program never reaches out.
export async function writeStandInConfig(
  dir: string,
  services: Record<string, string>,
  certificates?: Certificates,
): Promise<string> {
  return writeTestConfig(dir, await loopbackServices(services), certificates);
}
