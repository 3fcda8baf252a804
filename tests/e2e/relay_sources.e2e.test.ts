import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { kickChannel, navigateInPage, type RelayProgram, relayProgram } from "../../driver/relay_program";
import { waitForPath } from "../../driver/signed_in";
import { kickMessage } from "../../fakes/kick/kick";
import { waitFor } from "../../fakes/server/processes";
import { twitchChatEvent } from "../../fakes/twitch/eventsub";

const kickOnly = kickChannel(1);
const kickBeside = kickChannel(2);
const twitch = {
  channelId: 4242,
  chatRoomId: 4242,
  userId: 4242,
  slug: "caster",
  platform: "twitch",
  username: "Caster",
};
const TABS = [
  { id: "tab-kick", channels: [kickOnly] },
  { id: "tab-both", channels: [twitch, kickBeside] },
];

describe("Twitch and Kick in the running program", () => {
  let relay: RelayProgram;
  const session = () => relay.program.session;
  // Whether some column's list shows the text.
  const inColumn = (text: string) =>
    waitFor(
      async () =>
        (await session().execute<boolean>(
          "return [...document.querySelectorAll('[data-testid=chat-list]')].some((list) => list.innerText.includes(arguments[0]))",
          text,
        ))
          ? true
          : undefined,
      45_000,
      `"${text}" in a column`,
    );

  beforeAll(async () => {
    relay = await relayProgram({ tabs: TABS, lastSelectedTab: "tab-kick" });
    relay.kick.history(String(kickBeside.channelId), {
      body: {
        data: {
          messages: [
            kickMessage(
              { id: "h-1", chatroom_id: kickBeside.chatRoomId, content: "from the history" },
              { slug: "old" },
            ),
          ],
        },
      },
    });
  });
  afterAll(() => relay?.stop());

  it("with no Twitch channel joined, EventSub closes each unused session with 4003 and the program opens the next 5 s later, while Kick chat goes on", async () => {
    await navigateInPage(relay, "/app/relay");
    await waitForPath(relay.program, "/app/relay/tab-kick");
    const closedUnused = () => relay.twitch.connections.filter((c) => c.closedWith?.code === 4003);
    await waitFor(() => (closedUnused().length >= 2 ? true : undefined), 60_000, "two sessions closed unused");
    await waitFor(() => (relay.twitch.connections.length >= 3 ? true : undefined), 30_000, "a third session");
    const [first, second, third] = relay.twitch.connections;
    // 10 s unused, then the program's 5 s reopen delay; the margins are for a loaded machine.
    for (const gap of [second!.openedAt - first!.openedAt, third!.openedAt - second!.openedAt]) {
      expect(gap).toBeGreaterThanOrEqual(15_000);
      expect(gap).toBeLessThan(20_000);
    }
    expect(relay.twitch.connections.every((c) => c.closedWith?.code !== 4001)).toBe(true);
    relay.kick.chat(
      String(kickOnly.chatRoomId),
      kickMessage({ id: "k-live", chatroom_id: kickOnly.chatRoomId, content: "kick goes on" }),
    );
    await inColumn("kick goes on");
  }, 120_000);

  it("a tab with a Twitch channel and a Kick channel shows both: Twitch's live chat and Kick's history", async () => {
    await navigateInPage(relay, "/app/relay/tab-both");
    await waitForPath(relay.program, "/app/relay/tab-both");
    await inColumn("from the history");
    await relay.twitch.changes.until(() => relay.twitch.open.some((c) => c.subscribed.has(String(twitch.chatRoomId))));
    relay.twitch.chat(
      String(twitch.chatRoomId),
      twitchChatEvent({
        broadcaster_user_id: String(twitch.chatRoomId),
        message_id: "t-1",
        message: { text: "from twitch", fragments: [{ type: "text", text: "from twitch", emote: null }] },
      }),
    );
    await inColumn("from twitch");
    // The subscribed session is kept: no 4003 for it.
    const subscribedSession = relay.twitch.open.find((c) => c.subscribed.size > 0)!;
    expect(subscribedSession.closedWith).toBeUndefined();
  });
});
