// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TooltipProvider } from "~/components/ui/tooltip";
import { useChatSettings } from "~/features/relay/hooks/useChatSettings";
import { ChatMessageRow } from "~/features/relay/message/ChatMessageRow";
import { builtInSettings, useSettingsStore } from "~/stores/useSettingsStore";
import { chatHubConfig, collect, reportFilling, watchedWebSocket } from "~/test/chatHub";
import { installFakeBridge } from "~/test/fake";
import {
  hostileLines,
  hostileMoravelEmotes,
  hostileProfileJson,
  hostileSender,
  hostileSevenTv,
  malformedFrames,
} from "../../../fakes/chat/corpus";
import { type ChatServices, startChatServices } from "../../../fakes/chat/services";
import { kickMessage } from "../../../fakes/kick/kick";
import { Changes } from "../../../fakes/server/changes";
import { twitchChatEvent } from "../../../fakes/twitch/eventsub";
import { ChatHub } from "./hub/ChatHub";
import { ChatLog } from "./hub/ChatLog";
import type { ChatMessage } from "./hub/types";

// The row with the settings its column would pass down.
const SettingsRow = ({ message }: { message: ChatMessage }) => (
  <ChatMessageRow message={message} settings={useChatSettings()} />
);

let services: ChatServices;
let hub: ChatHub;
// Reports the hub's socket events and the entries of its emote tables.
const hubChanges = new Changes();

beforeAll(async () => {
  // The fakes send no CORS headers, as the services do not; how the real page reads them is the e2e tests' business.
  (
    window as unknown as { happyDOM: { settings: { fetch: { disableSameOriginPolicy: boolean } } } }
  ).happyDOM.settings.fetch.disableSameOriginPolicy = true;
  Object.assign(installFakeBridge().services, {
    moravel_avatar: "https://avatar.mv.localhost",
    twitch_avatar: "https://avatars.twitch.example",
    kick_emotes: "https://files.kick.example",
  });
  services = await startChatServices();
  services.routes.profiles.set("kick/hostile", { body: hostileProfileJson });
  services.routes.profiles.set("twitch/hostile", { body: hostileProfileJson });
  services.routes.emotes.set("hc/kick", { body: hostileMoravelEmotes });
  services.seventv.user("kick", "1", { body: hostileSevenTv });
  hub = new ChatHub(
    chatHubConfig(services),
    watchedWebSocket(hubChanges),
    new ChatLog({ warn: () => {}, error: () => {} }),
  );
  reportFilling(hub.thirdPartyChannelEmotes, hubChanges);
  await hubChanges.until(() => hub.kick.socket.isOpen && hub.twitch.sessionId !== undefined);
});
afterAll(async () => {
  cleanup();
  await services.close();
});

// Everything the row put in the DOM that came from outside: elements, attributes, addresses, styles.
function checkDom(root: HTMLElement) {
  const allowedTags = new Set(["DIV", "SPAN", "BUTTON", "IMG", "BR"]);
  for (const element of root.querySelectorAll("*")) {
    expect(allowedTags.has(element.tagName), element.tagName).toBe(true);
    for (const attribute of element.attributes) {
      expect(attribute.name.startsWith("on"), attribute.name).toBe(false);
      if (attribute.name === "src") expect(attribute.value).toMatch(/^https:\/\//);
    }
    const style = (element as HTMLElement).style;
    expect(style.backgroundImage).not.toMatch(/url\(/);
    expect(style.color).not.toMatch(/url|;/);
  }
  expect((window as unknown as { __pwned?: number }).__pwned).toBeUndefined();
  expect(({} as Record<string, unknown>).polluted).toBeUndefined();
}

function draw(message: ChatMessage, settings: Record<string, boolean> = {}) {
  const state = useSettingsStore.getState() as unknown as Record<string, object>;
  useSettingsStore.setState({
    ...builtInSettings(),
    ...Object.fromEntries(Object.entries(settings).map(([key, value]) => [key, { ...state[key], value }])),
  });
  const { container } = render(
    <TooltipProvider>
      <SettingsRow message={message} />
    </TooltipProvider>,
  );
  return container;
}

const words = (text: string) => text.split(/\s+/).filter(Boolean).join(" ");

describe("hostile chat input", () => {
  // Draws every line twice, a long one among them: more than the default time on a busy machine.
  it(
    "goes through the fakes, the hub and the row as text only, and malformed frames leave the connections working",
    { timeout: 60_000 },
    async () => {
      const kick = hub.getChannel({
        platform: "kick",
        channelId: "hc",
        chatRoomId: "66",
        userId: 1,
        slug: "hostile-room",
      });
      const twitch = hub.getChannel({
        platform: "twitch",
        channelId: "hostile",
        chatRoomId: "4242",
        userId: "4242",
        slug: "hostile",
      });
      const { received, until } = collect(kick, twitch);
      await services.kick.changes.until(() => services.kick.open.some((c) => c.subscribed.includes("chatrooms.66.v2")));
      await hubChanges.until(() => hub.thirdPartyChannelEmotes.get("kick:hc")?.size === 3);
      for (const frame of malformedFrames) {
        services.kick.sendRaw(frame);
        services.twitch.sendRaw(frame);
      }
      for (const [index, line] of hostileLines.entries()) {
        services.kick.chat(
          "66",
          kickMessage({ id: `k${index}`, content: line.content, created_at: "<script>" }, hostileSender),
        );
      }
      services.twitch.chat(
        "4242",
        twitchChatEvent({
          broadcaster_user_id: "4242",
          chatter_user_login: "hostile",
          chatter_user_name: "<b>x</b>",
          color: "url(x)",
          message: {
            fragments: [
              { type: "text", text: "<script>alert(1)</script>" },
              { type: "emote", text: "<i>", emote: { id: "../../x" } },
            ],
          },
        }),
      );
      await until((messages) => messages.length === hostileLines.length + 1);
      // The malformed frames were dropped, the EventSub connection kept.
      expect(hub.twitch.socket.isOpen).toBe(true);
      expect(services.twitch.connections).toHaveLength(1);

      for (const message of received) {
        for (const settings of [{}, { flipIdentity: false, showTimeStamps: true, messageSeparator: true }] as Record<
          string,
          boolean
        >[]) {
          const container = draw(message, settings);
          checkDom(container);
          const shown = container.querySelector("[data-part=text]")!.textContent!;
          const sent =
            message.origin === "kick"
              ? hostileLines[Number(message.id.slice(1))]!.content
              : "<script>alert(1)</script> <i>";
          // As sent, less Kick's emote tokens and the words drawn as emote pictures.
          const drawn = new Set(
            [...container.querySelectorAll("[data-part=emote]")].map((image) => image.getAttribute("alt")),
          );
          const expected = words(sent.replace(/\[emote:\d+:[\w|-]+\]/g, " "))
            .split(" ")
            .filter((word) => !drawn.has(word));
          expect(words(shown)).toBe(expected.join(" "));
          expect(container.querySelector("[data-part=username]")!.textContent).toContain(message.user.name);
          cleanup();
        }
      }
      expect(services.kick.open.every((connection) => connection.socket.readyState === 1)).toBe(true);
      services.kick.chat("66", kickMessage({ id: "after" }));
      await until((messages) => messages.at(-1)!.id === "after");
    },
  );
});
