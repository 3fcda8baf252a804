// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { TooltipProvider } from "~/components/ui/tooltip";
import { useChatSettings } from "~/features/relay/hooks/useChatSettings";
import type { ChatMessage } from "~/features/relay/hub/types";
import { builtInSettings, type SettingKey, useSettingsStore } from "~/stores/useSettingsStore";
import { installFakeBridge } from "~/test/fake";
import { ChatMessageRow } from "./ChatMessageRow";
import { readableColor } from "./readableColor";

// The row with the settings its column would pass down.
const SettingsRow = ({ message }: { message: ChatMessage }) => (
  <ChatMessageRow message={message} settings={useChatSettings()} />
);

beforeAll(() => {
  const bridge = installFakeBridge();
  Object.assign(bridge.services, {
    moravel_avatar: "https://avatar.mv.localhost",
    twitch_avatar: "https://avatars.twitch.example",
    kick_emotes: "https://files.kick.example",
  });
});
afterEach(() => {
  cleanup();
  useSettingsStore.setState(builtInSettings());
});

function message(overrides: Partial<ChatMessage> = {}): ChatMessage {
  return {
    id: "1",
    type: "chat",
    origin: "kick",
    createdAt: new Date(2026, 11, 16, 15, 7).toISOString(),
    chatRoomId: "77",
    user: {
      name: "Viewer",
      slug: "viewer",
      color: "#ff00aa",
      id: 5,
      badges: [{ type: "vip", text: "VIP", img: "https://cdn.mv.localhost/KickBadges/vip.png" }],
      avatarUrl: "",
    },
    extra: {},
    reactions: {},
    parts: [
      { type: "text", value: "hi" },
      { type: "emote", value: "KEKW", src: "https://files.kick.example/emotes/1/fullsize" },
      {
        type: "emote",
        value: "hot",
        src: "https://e.example/hot/2x",
        provider: "7TV",
        nsfw: true,
        isCustom: true,
        isPersonal: false,
      },
    ],
    MVUser: { badge: { Url: "https://cdn.mv.localhost/badge.png", Name: "Moravel Developer" } },
    ...overrides,
  };
}

function set(values: Partial<Record<SettingKey, boolean | number>>) {
  const state = useSettingsStore.getState() as unknown as Record<string, object>;
  useSettingsStore.setState(
    Object.fromEntries(Object.entries(values).map(([key, value]) => [key, { ...state[key], value }])),
  );
}

function row(chat: ChatMessage = message()) {
  const { container } = render(
    <TooltipProvider>
      <SettingsRow message={chat} />
    </TooltipProvider>,
  );
  return container.querySelector<HTMLElement>("[data-part=message]")!;
}

// The identity group's parts in order, by name.
const identity = (element: HTMLElement) =>
  [...element.querySelector("[data-part=identity]")!.children].map(
    (child) => child.getAttribute("data-part") ?? child.textContent,
  );

describe("ChatMessageRow under the relay settings", () => {
  it("draws the built-in look: avatar, name before badges, no time, no separator", () => {
    const element = row();
    expect(element.style.fontSize).toBe("13px");
    expect(identity(element)).toEqual(["avatar", "username", "platform-badge", "profile-badge"]);
    const avatar = element.querySelector<HTMLElement>("[data-part=avatar]")!;
    expect([avatar.style.width, avatar.querySelector("img")!.style.width]).toEqual(["19px", "17px"]);
    expect(avatar.querySelector("img")!.getAttribute("src")).toBe("https://avatar.mv.localhost/Viewer/thumb");
    expect(element.querySelector<HTMLImageElement>("[data-part=profile-badge]")!.style.width).toBe("24px");
  });

  it.each([
    [{ avatars: false }, ["username", "platform-badge", "profile-badge"]],
    [{ flipIdentity: false }, ["avatar", "platform-badge", "profile-badge", "username"]],
    [{ hideBadges: true }, ["avatar", "username"]],
    [{ messageSeparator: true }, ["avatar", "username", "platform-badge", "profile-badge", ":"]],
    [{ showTimeStamps: true }, ["03:07 PM", "avatar", "username", "platform-badge", "profile-badge"]],
    [{ showTimeStamps: true, twelveHour: false }, ["15:07", "avatar", "username", "platform-badge", "profile-badge"]],
  ])("with %j the identity reads %j", (settings, parts) => {
    set(settings);
    expect(identity(row())).toEqual(parts);
  });

  it("shows midnight on the 24-hour clock as 00:05, and no time for a createdAt that is not a date", () => {
    set({ showTimeStamps: true, twelveHour: false });
    expect(identity(row(message({ createdAt: new Date(2026, 11, 16, 0, 5).toISOString() })))[0]).toBe("00:05");
    cleanup();
    expect(identity(row(message({ createdAt: "not a date" })))[0]).toBe("avatar");
  });

  it("sizes text and emotes, blurs NSFW emotes unless allowed", () => {
    set({ fontSize: 20, emoteSize: 40 });
    let emotes = [...row().querySelectorAll<HTMLImageElement>("[data-part=emote]")];
    expect(emotes.map((emote) => [emote.style.height, emote.className.includes("blur-[8px]")])).toEqual([
      ["40px", false],
      ["40px", true],
    ]);
    cleanup();
    set({ nsfwEmotes: true });
    emotes = [...row().querySelectorAll<HTMLImageElement>("[data-part=emote]")];
    expect(emotes.some((emote) => emote.className.includes("blur"))).toBe(false);
  });

  it("keeps the emote's own picture until a still one is made, with animations off", async () => {
    set({ animatedEmotes: false });
    const element = row();
    await act(async () => {});
    const sources = [...element.querySelectorAll("[data-part=emote]")].map((emote) => emote.getAttribute("src"));
    // happy-dom loads no images, so the still picture cannot be made and the address stays.
    expect(sources).toEqual(["https://files.kick.example/emotes/1/fullsize", "https://e.example/hot/2x"]);
  });

  it("takes a Twitch sender's picture from the Twitch avatar service and shows a reply line", () => {
    const element = row(
      message({
        origin: "twitch",
        user: { ...message().user, name: "a/b" },
        extra: { replyMessage: { sender: { id: 1, username: "Other" }, message: { id: "2", content: "earlier" } } },
      }),
    );
    expect(element.querySelector("[data-part=avatar] img")!.getAttribute("src")).toBe(
      "https://avatars.twitch.example/a%2Fb",
    );
    expect(element.querySelector("[data-part=reply]")!.textContent).toBe("Replying to Other: earlier");
  });

  it("paints the ring and name with a plain profile gradient, and not with any other", () => {
    const gradient = "linear-gradient(90deg, red, blue)";
    let element = row(message({ MVUser: { gradient: { ID: 3, Css: gradient, Glow: true } } }));
    expect(element.querySelector<HTMLElement>("[data-part=avatar]")!.style.backgroundImage).toBe(gradient);
    const name = element.querySelector("[data-part=username]")!;
    expect(name.children).toHaveLength(2);
    expect((name.lastElementChild as HTMLElement).style.backgroundImage).toBe(gradient);
    cleanup();
    const plain = message({ MVUser: { gradient: { ID: 3, Css: "url(https://track.example/x)" } } });
    element = row(plain);
    expect(element.querySelector<HTMLElement>("[data-part=avatar]")!.style.backgroundImage).toBe("");
    // The sender's colour as the dark theme draws it; the message keeps its own.
    expect((element.querySelector("[data-part=username]")!.lastElementChild as HTMLElement).style.color).toBe(
      readableColor("#ff00aa", "dark"),
    );
    expect(plain.user.color).toBe("#ff00aa");
  });
});
