// The relay pages' three stores, one instance each for the whole web UI.
import { createConnectionStore } from "./relayConnectionsStore";
import type { ChatMessage, RelayChannelObject, RelayHub } from "./relayHub";
import { createMessageStore } from "./relayMessages";
import { createRelayStore } from "./relayTabs";

export * from "./relayTabs";
export type { MessageState } from "./relayMessages";
export type { ConnectionState } from "./relayConnectionsStore";

// Stand-in until the chat hub joins this module.
const MV3 = undefined as unknown as RelayHub;

export const useRelayStore = createRelayStore();
export const useMessageStore = createMessageStore<ChatMessage>();
export const useConnectionStore = createConnectionStore<RelayHub, RelayChannelObject>(MV3);
