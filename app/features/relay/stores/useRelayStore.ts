import { createChatHub } from "~/features/relay/hub/ChatHub";
import { chatHubConfig } from "~/features/relay/hub/chatHubConfig";
import type { ChatMessage } from "~/features/relay/hub/types";
import { createNoticeStore } from "~/features/relay/notices/columnNotices";
import { MVFetch } from "~/lib/auth/MVFetch";
import { createConnectionStore } from "./relayConnectionsStore";
import type { RelayChannelObject, RelayHub } from "./relayHub";
import { createMessageStore } from "./relayMessages";
import { createRelayStore } from "./relayTabs";

// The one chat hub of the run, made when this module first loads: on the first entry into the signed-in
// pages (only their layout and the relay pages under it import it). It outlives logouts and lives until
// the program ends. Its Moravel requests carry the token through MVFetch.
export const MV3 = createChatHub(
  chatHubConfig(MVFetch, (url, init) => globalThis.fetch(url, init)),
  globalThis.WebSocket,
);

// The relay pages' stores, one instance each for the whole web UI.
export * from "./relayTabs";

export const useRelayStore = createRelayStore();
export const useMessageStore = createMessageStore<ChatMessage>();
export const useNoticeStore = createNoticeStore(useMessageStore);
export const useConnectionStore = createConnectionStore<RelayHub, RelayChannelObject>(MV3);
