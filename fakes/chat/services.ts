import { KickFake } from "../kick/kick";
import { addChatRoutes, type ChatRoutes } from "../moravel/chat";
import { FakeServer, type RecordedRequest } from "../server/fake_server";
import { SevenTvFake } from "../seventv/seventv";
import { TwitchEventSubFake } from "../twitch/eventsub";

export const TEST_TOKEN = "chat-test-token";

// Every service the chat hub talks to, over plain loopback HTTP, for tests and the benchmark in node. The
// Moravel API's chat routes admit the test token alone.
export interface ChatServices {
  moravel: FakeServer;
  routes: ChatRoutes;
  kick: KickFake;
  twitch: TwitchEventSubFake;
  seventv: SevenTvFake;
  close(): Promise<void>;
}

export async function startChatServices(): Promise<ChatServices> {
  const [moravel, kick, twitch, seventv] = await Promise.all([
    FakeServer.start(),
    KickFake.start(),
    TwitchEventSubFake.start(),
    SevenTvFake.start(),
  ]);
  const routes = addChatRoutes({
    server: moravel,
    authorized: (request: RecordedRequest) => request.headers.authorization === `Bearer ${TEST_TOKEN}`,
  });
  routes.eventSub = twitch;
  return {
    moravel,
    routes,
    kick,
    twitch,
    seventv,
    close: async () => {
      await Promise.all([moravel.close(), kick.close(), twitch.close(), seventv.close()]);
    },
  };
}
