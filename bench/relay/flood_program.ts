// The program the relay benchmarks flood: signed in, with one stored tab of Kick channels, every chat
// service faked, the chat rows' pictures served by a fake and each channel's emote table holding one
// emote, which part of the flood's lines use.
import { kickChannel, navigateWith, type RelayProgram, relayProgram } from "../../driver/relay_program";
import { type SignedInOptions, waitForPathOf } from "../../driver/signed_in";
import type { PageScripts } from "../../driver/webdriver";
import { subscribedRooms } from "../../fakes/kick/flood";
import { moravelEmote } from "../../fakes/moravel/chat";
import { CHAT_IMAGE_HOSTS, type ChatImages, startChatImages } from "../../fakes/pictures/chat_images";
import { waitFor } from "../../fakes/server/processes";

export const CHANNEL_EMOTE = "benchPog";
const TAB = "bench";

export interface FloodProgram {
  relay: RelayProgram;
  // Still serving after `relay.stop()`, for whatever shows a saved copy; the caller closes it.
  images: ChatImages;
  channels: number;
}

export async function floodProgram(
  channels: number,
  options: Pick<SignedInOptions, "afterLaunch" | "environment"> = {},
): Promise<FloodProgram> {
  const records = Array.from({ length: channels }, (_, i) => kickChannel(i + 1));
  let images: ChatImages | undefined;
  try {
    const relay = await relayProgram(
      { tabs: [{ id: TAB, channels: records }], lastSelectedTab: TAB },
      {
        ...options,
        hosts: Object.values(CHAT_IMAGE_HOSTS),
        services: async (certificates) => {
          images = await startChatImages(certificates);
          return images.services;
        },
        setUpChat: (chat) => {
          for (const record of records) {
            chat.emotes.set(`${record.channelId}/kick`, { body: { emotes: [moravelEmote(CHANNEL_EMOTE)] } });
          }
        },
      },
    );
    return { relay, images: images!, channels };
  } catch (error) {
    await images?.server.close();
    throw error;
  }
}

// Moves the page to the tab once the fake Pusher has every room's subscription; `page` is the driver's
// session unless another way into the page is given.
export async function openTab(
  { relay, channels }: FloodProgram,
  page: PageScripts = relay.program.session,
): Promise<void> {
  await waitFor(
    () => (subscribedRooms(relay.kick).length === channels ? true : undefined),
    30_000,
    "the rooms' subscriptions",
  );
  await navigateWith(page, "/app/relay");
  await waitForPathOf(page, `/app/relay/${TAB}`);
}
