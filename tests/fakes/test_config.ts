import { writeFileSync } from "node:fs";
import { join } from "node:path";

export interface TestConfig {
  // Service name to base address; each replaces the program's built-in address of that service.
  services: Record<string, string>;
  // The test CA that libcurl adds to its trust store.
  caFile: string;
  // The only hosts for which the web view accepts the fakes' certificate.
  fakeHosts: string[];
}

// Writes the file that SABLO_TEST_CONFIG names, in the program's own key names, and gives its path.
export function writeTestConfig(dir: string, config: TestConfig): string {
  const path = join(dir, "sablo-test-config.json");
  const json = { services: config.services, ca_file: config.caFile, fake_hosts: config.fakeHosts };
  writeFileSync(path, `${JSON.stringify(json, null, 2)}\n`);
  return path;
}
