import { create } from "zustand";
import { MessageLog } from "./messageLog";
import { messageKey } from "./relayTabs";

export interface MessageState<M> {
  // Message key ("kick-" + channel id) to that channel's log. The map and the logs change in place; a
  // reader selects the log's `version` so that only readers of the changed channel are drawn again.
  messageHistory: Map<string, MessageLog<M>>;
  addMessage: (platform: string, channelId: number | string, message: M) => void;
}

export const createMessageStore = <M>() =>
  create<MessageState<M>>()((set, get) => ({
    messageHistory: new Map(),
    addMessage: (platform, channelId, message) => {
      const { messageHistory } = get();
      const key = messageKey(platform, channelId);
      let log = messageHistory.get(key);
      if (!log) messageHistory.set(key, (log = new MessageLog<M>()));
      log.push(message);
      set({ messageHistory });
    },
  }));
