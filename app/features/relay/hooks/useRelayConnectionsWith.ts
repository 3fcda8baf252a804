import { useEffect, useState } from "react";
import { type StoreApi, type UseBoundStore, useStore } from "zustand";
import type { NoticeState } from "~/features/relay/notices/columnNotices";
import { connectionText } from "~/features/relay/notices/noticeTexts";
import type { ConnectionState } from "~/features/relay/stores/relayConnectionsStore";
import type {
  ChatMessage,
  ConnectionChange,
  MessageListener,
  RelayChannelObject,
  RelayHub,
} from "~/features/relay/stores/relayHub";
import type { MessageState } from "~/features/relay/stores/relayMessages";
import { idText, messageKey, type RelayChannel, type RelayTabsState } from "~/features/relay/stores/relayTabs";

export interface RelayStores {
  relay: UseBoundStore<StoreApi<RelayTabsState>>;
  messages: StoreApi<MessageState<ChatMessage>>;
  connections: StoreApi<ConnectionState<RelayHub, RelayChannelObject>>;
  notices: StoreApi<NoticeState>;
}

type Registry = Map<
  string,
  { platform: string; handler: MessageListener; onConnection: (change: ConnectionChange) => void }
>;

// The selected tab's channels, or null when the selection names no tab (then nothing is attached).
const selectedChannels = ({ tabs, lastSelectedTab }: RelayTabsState): RelayChannel[] | null =>
  lastSelectedTab === undefined ? NO_CHANNELS : (tabs.find((tab) => tab.id === lastSelectedTab)?.channels ?? null);
const NO_CHANNELS: RelayChannel[] = [];

// Joins a channel at the hub the first time it is attached in this run, then listens to it. A channel the
// hub refuses is logged and left out; the next synchronisation tries it again.
function attach(stores: RelayStores, registry: Registry, channel: RelayChannel) {
  const key = idText(channel.channelId);
  if (registry.has(key)) return;
  const platform = String(channel.platform);
  const { getConnection, setConnection, MV3 } = stores.connections.getState();
  let connection = getConnection(key, platform);
  if (!connection) {
    try {
      connection = MV3.getChannel({
        platform,
        channelId: key,
        userId: channel.userId,
        chatRoomId: idText(channel.chatRoomId),
        slug: typeof channel.slug === "string" ? channel.slug : "",
      });
    } catch (error) {
      console.error("Failed to join relay channel:", platform, channel.slug, error);
      return;
    }
    setConnection(key, platform, connection);
    connection.loadHistory?.();
  }
  const handler: MessageListener = (message) => stores.messages.getState().addMessage(platform, key, message);
  // The column tells its reader when its chat stops and starts again.
  const onConnection = (change: ConnectionChange) =>
    stores.notices.getState().addNotice(messageKey(platform, key), connectionText(platform, change));
  registry.set(key, { platform, handler, onConnection });
  connection.on("chat:message", handler);
  connection.on("connection", onConnection);
}

function detach(stores: RelayStores, registry: Registry, key: string) {
  const entry = registry.get(key);
  if (!entry) return;
  const connection = stores.connections.getState().getConnection(key, entry.platform);
  connection?.off("chat:message", entry.handler);
  connection?.off("connection", entry.onConnection);
  registry.delete(key);
}

// Feeds the message store from the channels of the selected tab only; other joined channels stay open at
// the hub without a listener.
export function useRelayConnectionsWith(stores: RelayStores) {
  const [registry] = useState<Registry>(() => new Map());
  const channels = useStore(stores.relay, selectedChannels);
  useEffect(() => {
    if (channels === null) return;
    for (const channel of channels) attach(stores, registry, channel);
    return () => {
      for (const key of [...registry.keys()]) detach(stores, registry, key);
    };
  }, [stores, registry, channels]);
}
