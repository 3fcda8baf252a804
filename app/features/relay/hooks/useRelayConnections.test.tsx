// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChannelListeners } from "~/features/relay/hub/ChannelListeners";
import { createNoticeStore } from "~/features/relay/notices/columnNotices";
import { createConnectionStore } from "~/features/relay/stores/relayConnectionsStore";
import type { ChannelDescriptor, ChatMessage, RelayChannelObject, RelayHub } from "~/features/relay/stores/relayHub";
import { createMessageStore } from "~/features/relay/stores/relayMessages";
import { createRelayStore, type RelayChannel } from "~/features/relay/stores/relayTabs";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore } from "~/test/fakeStore";
import { heldMessages } from "~/test/heldMessages";
import { type RelayStores, useRelayConnectionsWith } from "./useRelayConnectionsWith";

class FakeChannel extends ChannelListeners implements RelayChannelObject {
  history = 0;
  loadHistory = () => void this.history++;
  sendMessage = async () => null;
  chat(id: string) {
    this.emit("chat:message", { id, createdAt: "", origin: "kick" } as ChatMessage);
  }
  // The handlers attached, of chat and of the connection.
  attached() {
    return [this.listeners.get("chat:message")?.size ?? 0, this.listeners.get("connection")?.size ?? 0];
  }
}

// Refuses what the real hub refuses, and whatever `refuse` names.
class FakeHub implements RelayHub {
  readonly joined: ChannelDescriptor[] = [];
  readonly channels = new Map<string, FakeChannel>();
  refuse = new Set<string>();
  getChannel(descriptor: ChannelDescriptor) {
    this.joined.push(descriptor);
    if (descriptor.platform !== "kick" && descriptor.platform !== "twitch")
      throw new Error(`Unsupported platform: ${descriptor.platform}`);
    if (descriptor.platform === "kick" && descriptor.chatRoomId === "") throw new Error("Kick not configured");
    if (this.refuse.has(descriptor.slug)) throw new Error("refused");
    const key = `${descriptor.platform}:${descriptor.chatRoomId}`;
    if (!this.channels.has(key)) this.channels.set(key, new FakeChannel());
    return this.channels.get(key)!;
  }
}

const kick = (id: number, extra: Partial<RelayChannel> = {}): RelayChannel => ({
  channelId: id,
  chatRoomId: id * 10,
  userId: id * 100,
  slug: `s${id}`,
  platform: "kick",
  username: `U${id}`,
  ...extra,
});

let hub: FakeHub;
let stores: RelayStores & {
  relay: ReturnType<typeof createRelayStore>;
  messages: ReturnType<typeof createMessageStore<ChatMessage>>;
};

function Probe() {
  useRelayConnectionsWith(stores);
  return null;
}

const stored = (key: string) => {
  const log = stores.messages.getState().messageHistory.get(key);
  return log ? heldMessages(log).map((m) => m.id) : [];
};
const room = (id: number, platform = "kick") => hub.channels.get(`${platform}:${id * 10}`)!;
const select = (id: string) => act(() => stores.relay.getState().setLastSelectedTab(id));

beforeEach(async () => {
  installFakeStore(installFakeBridge());
  hub = new FakeHub();
  const messages = createMessageStore<ChatMessage>();
  stores = {
    relay: createRelayStore(),
    messages,
    connections: createConnectionStore<RelayHub, RelayChannelObject>(hub),
    notices: createNoticeStore(messages),
  };
  await stores.relay.readSettled;
  stores.relay.setState({
    tabs: [
      { id: "A", channels: [kick(1), kick(2)] },
      { id: "B", channels: [kick(2), kick(3)] },
    ],
    lastSelectedTab: "A",
  });
});

afterEach(() => {
  cleanup();
  installBridge(undefined);
  vi.restoreAllMocks();
});

describe("useRelayConnections", () => {
  it("joins each channel once per run with its history, and stores only the selected tab's chat", async () => {
    const view = render(<Probe />);
    expect(hub.joined).toEqual([
      { platform: "kick", channelId: "1", userId: 100, chatRoomId: "10", slug: "s1" },
      { platform: "kick", channelId: "2", userId: 200, chatRoomId: "20", slug: "s2" },
    ]);
    room(1).chat("a1");
    room(2).chat("a2");

    await select("B");
    expect(hub.joined.map((d) => d.slug)).toEqual(["s1", "s2", "s3"]);
    room(1).chat("lost");
    room(2).chat("b2");
    expect([room(1).attached()[0], room(2).attached()[0], room(3).attached()[0]]).toEqual([0, 1, 1]);

    await select("A");
    // Back on A: nothing joined again, no second history, A's message from B's time is missing.
    expect(hub.joined).toHaveLength(3);
    expect([room(1).history, room(2).history, room(3).history]).toEqual([1, 1, 1]);
    room(1).chat("a1 again");
    expect(stored("kick-1")).toEqual(["a1", "a1 again"]);
    // The channel in both tabs has one list.
    expect(stored("kick-2")).toEqual(["a2", "b2"]);

    // Unmounting detaches everything; a later mount only attaches.
    view.unmount();
    expect([room(1).attached()[0], room(2).attached()[0]]).toEqual([0, 0]);
    render(<Probe />);
    expect(hub.joined).toHaveLength(3);
    expect(room(1).attached()[0]).toBe(1);
  });

  it("writes a column's connection lost and back among its messages, only while the column is shown", async () => {
    const view = render(<Probe />);
    const texts = (key: string) =>
      stores.notices
        .getState()
        .notices.get(key)
        ?.map((n) => [n.afterSeq, n.text]);
    room(1).emit("connection", { state: "lost" });
    room(1).chat("a1");
    room(1).chat("a2");
    room(1).emit("connection", { state: "back", awayMs: 69_400 });
    expect(texts("kick-1")).toEqual([
      [-1, "Disconnected from Kick chat. Reconnecting…"],
      [1, "Reconnected to Kick chat after 1 min 9 s"],
    ]);
    // The notices are no messages.
    expect(stored("kick-1")).toEqual(["a1", "a2"]);
    view.unmount();
    expect(room(1).attached()).toEqual([0, 0]);
    room(1).emit("connection", { state: "lost" });
    expect(texts("kick-1")).toHaveLength(2);
  });

  it("leaves no handler while the selection names no tab", async () => {
    render(<Probe />);
    await act(() => stores.relay.getState().removeTab("A"));
    expect([room(1).attached()[0], room(2).attached()[0]]).toEqual([0, 0]);
    await act(() => stores.relay.getState().mergeTabs("B", "A"));
    expect(room(2).attached()[0]).toBe(0);
  });

  it("gives a handler only to the first of two channels with one id on different platforms", async () => {
    stores.relay.setState({
      tabs: [{ id: "A", channels: [kick(1), kick(1, { platform: "twitch", chatRoomId: 10 })] }],
    });
    render(<Probe />);
    expect(hub.joined).toHaveLength(1);
    expect(room(1).attached()[0]).toBe(1);
  });

  it("logs a refused channel, attaches the others, and tries it again at the next synchronisation", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    hub.refuse.add("s2");
    stores.relay.setState({
      tabs: [
        {
          id: "A",
          channels: [
            kick(1),
            kick(2),
            kick(4, { platform: "youtube" as "kick" }),
            kick(5, { chatRoomId: null as unknown as number }),
          ],
        },
      ],
    });
    render(<Probe />);
    expect(room(1).attached()[0]).toBe(1);
    expect(error.mock.calls.map((call) => [call[0], call[1], call[2], String(call[3])])).toEqual([
      ["Failed to join relay channel:", "kick", "s2", "Error: refused"],
      ["Failed to join relay channel:", "youtube", "s4", "Error: Unsupported platform: youtube"],
      ["Failed to join relay channel:", "kick", "s5", "Error: Kick not configured"],
    ]);
    expect(hub.joined.find((d) => d.slug === "s5")!.chatRoomId).toBe("");

    hub.refuse.clear();
    await act(() => stores.relay.getState().reorderChannelsInTab("A", 0, 1));
    expect(room(2).attached()[0]).toBe(1);
  });
});
