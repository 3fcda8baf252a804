import {
  useConnectionStore,
  useMessageStore,
  useNoticeStore,
  useRelayStore,
} from "~/features/relay/stores/useRelayStore";
import { type RelayStores, useRelayConnectionsWith } from "./useRelayConnectionsWith";

const stores: RelayStores = {
  relay: useRelayStore,
  messages: useMessageStore,
  connections: useConnectionStore,
  notices: useNoticeStore,
};

// Run by the app layout on every drawing: the selected relay tab's chat is collected on every signed-in page.
export function useRelayConnections() {
  useRelayConnectionsWith(stores);
}
