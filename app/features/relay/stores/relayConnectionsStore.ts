import { create } from "zustand";
import { connectionKey } from "./relayTabs";

export interface ConnectionState<Hub, Channel> {
  MV3: Hub;
  // Connection key (channel id + "-kick") to the channel object the hub returned.
  connections: Map<string, Channel>;
  setConnection: (channelId: number | string, platform: string, channel: Channel) => void;
  getConnection: (channelId: number | string, platform: string) => Channel | undefined;
}

export const createConnectionStore = <Hub, Channel>(hub: Hub) =>
  create<ConnectionState<Hub, Channel>>()((set, get) => ({
    MV3: hub,
    connections: new Map(),
    setConnection: (channelId, platform, channel) =>
      set((state) => ({ connections: new Map(state.connections).set(connectionKey(channelId, platform), channel) })),
    getConnection: (channelId, platform) => get().connections.get(connectionKey(channelId, platform)),
  }));
