// The stand-ins that every signed-in page of the program needs (the Moravel API, the release server with
// nothing newer) and, for the pages that read it, Kick, behind one certificate made for their hosts and the
// caller's. The end-to-end tests, the benchmarks and the local world start them here, then script what
// they need and add their own fakes' services to the program's test configuration.
import { KICK_HOST, KickFake } from "./kick/kick";
import { API_HOST, FILES_HOST, MoravelApi } from "./moravel/api";
import { type Certificates, makeCertificates } from "./server/certificates";
import { writeStandInConfig } from "./server/test_config";
import { RELEASE_HOST, UpdateServer } from "./updates/update_server";

export interface StandInOptions {
  // Further host names on the certificate, for the caller's own fakes.
  hosts?: string[];
  // Kick's web API and chat.
  kick?: boolean;
}

export interface StandIns {
  // Where the certificate and the test configuration are.
  dir: string;
  certificates: Certificates;
  api: MoravelApi;
  updates: UpdateServer;
  kick?: KickFake;
  // The services they answer for, by name.
  services: Record<string, string>;
  // Writes the program's test configuration for them and `more` (the caller's fakes, which take precedence)
  // and gives its path.
  testConfig(more?: Record<string, string>): Promise<string>;
  close(): Promise<void>;
}

export async function startStandIns(dir: string, { hosts = [], kick: withKick = false }: StandInOptions = {}) {
  const ownHosts = [API_HOST, FILES_HOST, RELEASE_HOST, ...(withKick ? [KICK_HOST] : [])];
  const certificates = makeCertificates(dir, [...new Set([...ownHosts, ...hosts])]);
  const started: { close(): Promise<void> }[] = [];
  const close = async () => {
    for (const fake of started.reverse()) await fake.close().catch(() => {});
  };
  const starting = <T extends { close(): Promise<void> }>(fake: T) => (started.push(fake), fake);
  try {
    const api = starting(await MoravelApi.start(certificates));
    const updates = starting(await UpdateServer.start(certificates));
    const kick = withKick ? starting(await KickFake.start(certificates)) : undefined;
    const services = { ...api.services(), ...updates.services(), ...kick?.services() };
    const standIns: StandIns = {
      dir,
      certificates,
      api,
      updates,
      kick,
      services,
      testConfig: (more = {}) => writeStandInConfig(dir, { ...services, ...more }, certificates),
      close,
    };
    return standIns;
  } catch (error) {
    await close();
    throw error;
  }
}
