// The stand-ins that every signed-in page of the program needs (the Moravel API, the release server with
// nothing newer) and, for the pages that read them, Kick and the other chat services, behind one
// certificate made for their hosts and the caller's. The end-to-end tests, the benchmarks and the local
// world start them here, then script what they need and add their own fakes' services to the program's
// test configuration.
import { KICK_HOST, KickFake } from "./kick/kick";
import { API_HOST, FILES_HOST, MoravelApi } from "./moravel/api";
import { addChatRoutes, type ChatRoutes } from "./moravel/chat";
import { type Certificates, makeCertificates } from "./server/certificates";
import { writeStandInConfig } from "./server/test_config";
import { SEVENTV_HOST, SevenTvFake } from "./seventv/seventv";
import { EVENTSUB_HOST, TwitchEventSubFake } from "./twitch/eventsub";
import { RELEASE_HOST, UpdateServer } from "./updates/update_server";

export interface StandInOptions {
  // Further host names on the certificate, for the caller's own fakes.
  hosts?: string[];
  // Kick's web API and chat.
  kick?: boolean;
  // Kick, Twitch's EventSub and 7TV, and the Moravel API's chat routes, which subscribe at EventSub.
  chat?: boolean;
}

export interface StandIns {
  // Where the certificate and the test configuration are.
  dir: string;
  certificates: Certificates;
  api: MoravelApi;
  updates: UpdateServer;
  kick?: KickFake;
  // With `chat`.
  twitch?: TwitchEventSubFake;
  seventv?: SevenTvFake;
  chatRoutes?: ChatRoutes;
  // The services they answer for, by name.
  services: Record<string, string>;
  // Writes the program's test configuration for them and `more` (the caller's fakes, which take precedence)
  // and gives its path.
  testConfig(more?: Record<string, string>): Promise<string>;
  close(): Promise<void>;
}

export async function startStandIns(dir: string, options: StandInOptions = {}): Promise<StandIns> {
  const withKick = options.kick || options.chat;
  const ownHosts = [
    ...[API_HOST, FILES_HOST, RELEASE_HOST],
    ...(withKick ? [KICK_HOST] : []),
    ...(options.chat ? [EVENTSUB_HOST, SEVENTV_HOST] : []),
  ];
  const certificates = makeCertificates(dir, [...new Set([...ownHosts, ...(options.hosts ?? [])])]);
  const started: { close(): Promise<void>; services(): Record<string, string> }[] = [];
  const close = async () => {
    for (const fake of started.reverse()) await fake.close().catch(() => {});
  };
  const running = <T extends (typeof started)[number]>(fake: T) => (started.push(fake), fake);
  try {
    const api = running(await MoravelApi.start(certificates));
    const updates = running(await UpdateServer.start(certificates));
    const kick = withKick ? running(await KickFake.start(certificates)) : undefined;
    const twitch = options.chat ? running(await TwitchEventSubFake.start(certificates)) : undefined;
    const seventv = options.chat ? running(await SevenTvFake.start(certificates)) : undefined;
    const chatRoutes = twitch && addChatRoutes(api);
    if (chatRoutes) chatRoutes.eventSub = twitch;
    const services: Record<string, string> = Object.assign({}, ...started.map((fake) => fake.services()));
    return {
      dir,
      certificates,
      api,
      updates,
      kick,
      twitch,
      seventv,
      chatRoutes,
      services,
      testConfig: (more = {}) => writeStandInConfig(dir, { ...services, ...more }, certificates),
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}
