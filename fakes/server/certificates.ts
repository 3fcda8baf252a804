import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export interface Certificates {
  // The test CA's certificate: what the program is told to trust (the configuration's `ca_file`).
  caFile: string;
  // The fakes' server certificate, valid for `hosts`, 127.0.0.1 and localhost, signed by the test CA; also
  // as a file, for the web view, which accepts exactly this certificate for exactly those hosts.
  cert: string;
  certFile: string;
  key: string;
  hosts: string[];
}

const openssl = (args: string[], cwd: string) => execFileSync("openssl", args, { cwd, stdio: "pipe", timeout: 20_000 });

// Makes a fresh CA and one server certificate in `dir`. Nothing is reused between runs, so no key made
// here is ever trusted outside the test that made it.
export function makeCertificates(dir: string, hosts: string[]): Certificates {
  const curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"];
  openssl(
    [
      "req",
      "-x509",
      ...curve,
      "-keyout",
      "ca.key",
      "-out",
      "ca.pem",
      "-days",
      "2",
      "-subj",
      "/CN=Sablo test CA",
      "-addext",
      "basicConstraints=critical,CA:TRUE",
      "-addext",
      "keyUsage=critical,keyCertSign,cRLSign",
    ],
    dir,
  );
  openssl(["req", ...curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=Sablo fakes"], dir);
  const names = [...hosts, "localhost"].map((host) => `DNS:${host}`).concat("IP:127.0.0.1");
  writeFileSync(
    join(dir, "server.ext"),
    `subjectAltName=${names.join(",")}\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n`,
  );
  openssl(
    [
      "x509",
      "-req",
      "-in",
      "server.csr",
      "-CA",
      "ca.pem",
      "-CAkey",
      "ca.key",
      "-CAcreateserial",
      "-days",
      "2",
      "-extfile",
      "server.ext",
      "-out",
      "server.pem",
    ],
    dir,
  );
  return {
    caFile: join(dir, "ca.pem"),
    cert: readFileSync(join(dir, "server.pem"), "utf8"),
    certFile: join(dir, "server.pem"),
    key: readFileSync(join(dir, "server.key"), "utf8"),
    hosts,
  };
}
