// The signed-in program with every chat service faked and a stored "relay.json": the relay pages' end-to-
// end tests and the relay benchmark start it the same way.
import { relayFile } from "../fakes/chat/relay_store";
import type { KickFake } from "../fakes/kick/kick";
import type { ChatRoutes } from "../fakes/moravel/chat";
import { addSearchRoutes, type SearchHit } from "../fakes/moravel/search";
import type { Certificates } from "../fakes/server/certificates";
import type { SevenTvFake } from "../fakes/seventv/seventv";
import type { TwitchEventSubFake } from "../fakes/twitch/eventsub";
import type { ProgramOptions } from "./harness";
import { type SignedIn, type SignedInOptions, signedInProgram } from "./signed_in";
import type { PageScripts } from "./webdriver";

export interface RelayChannelRecord {
  channelId: number;
  chatRoomId: number;
  userId: number;
  slug: string;
  platform: string;
  username: string;
}

export interface RelayProgram extends SignedIn {
  kick: KickFake;
  twitch: TwitchEventSubFake;
  seventv: SevenTvFake;
  chat: ChatRoutes;
  search: ReturnType<typeof addSearchRoutes>;
}

// A Kick channel as stored and as the Kick fake looks it up by slug.
export function kickChannel(n: number): RelayChannelRecord {
  return {
    channelId: 1000 + n,
    chatRoomId: 2000 + n,
    userId: 3000 + n,
    slug: `streamer-${n}`,
    platform: "kick",
    username: `Streamer${n}`,
  };
}

export { relayFile };

export async function relayProgram(
  relay: { tabs: unknown[]; lastSelectedTab?: string },
  options: {
    hits?: SearchHit[];
    lookups?: RelayChannelRecord[];
    // Further hosts on the fakes' certificate and the services that fakes of them stand in for.
    hosts?: string[];
    services?: (certificates: Certificates) => Promise<Record<string, string>>;
    // Scripts the Moravel chat routes before the program starts (a channel's emote table, say).
    setUpChat?: (chat: ChatRoutes) => void;
  } & Pick<ProgramOptions, "windowManager" | "environment"> &
    Pick<SignedInOptions, "afterLaunch"> = {},
): Promise<RelayProgram> {
  let search: RelayProgram["search"] | undefined;
  const signedIn = await signedInProgram({
    windowManager: options.windowManager,
    environment: options.environment,
    afterLaunch: options.afterLaunch,
    chat: true,
    hosts: options.hosts,
    storeFiles: { "relay.json": relayFile(relay.tabs, relay.lastSelectedTab) },
    setUp: async ({ api, kick, chatRoutes, certificates }) => {
      for (const channel of options.lookups ?? []) {
        kick!.channel(channel.slug, {
          body: {
            id: channel.channelId,
            slug: channel.slug,
            chatroom: { id: channel.chatRoomId },
            user: { id: channel.userId, username: channel.username },
            subscriber_badges: [],
          },
        });
      }
      options.setUpChat?.(chatRoutes!);
      search = addSearchRoutes(api, options.hits);
      return options.services?.(certificates);
    },
  });
  return {
    ...signedIn,
    kick: signedIn.kick!,
    twitch: signedIn.twitch!,
    seventv: signedIn.seventv!,
    chat: signedIn.chatRoutes!,
    search: search!,
  };
}

// Moves the page to `path` without loading it again: through a link to it when the page shows one, as
// the sidebar's, otherwise through the history the router follows.
export function navigateInPage(program: SignedIn, path: string): Promise<unknown> {
  return navigateWith(program.program.session, path);
}

export function navigateWith(page: PageScripts, path: string): Promise<unknown> {
  return page.execute(
    `const link = document.querySelector(\`a[href="\${arguments[0]}"]\`);
     if (link) link.click();
     else { history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate")); }`,
    path,
  );
}
