import { create } from "zustand";
import { MessageLog } from "./messageLog";
import { nextFrame, type PublishScheduler } from "./publishScheduler";
import { messageKey } from "./relayTabs";

export interface MessageState<M> {
  // Message key ("kick-" + channel id) to that channel's log. The map and the logs change in place; a
  // reader selects the log's `published` view, which is replaced only for channels that changed.
  messageHistory: Map<string, MessageLog<M>>;
  // Appends at once; readers are told at the next publication.
  addMessage: (platform: string, channelId: number | string, message: M) => void;
  // Publishes every channel appended to since the last publication, in one update of the store.
  publish: () => void;
}

export const createMessageStore = <M>(schedule: PublishScheduler = nextFrame) =>
  create<MessageState<M>>()((set, get) => {
    let scheduled = false;
    const publish = () => {
      scheduled = false;
      const { messageHistory } = get();
      let changed = false;
      for (const log of messageHistory.values()) changed = log.publish() || changed;
      if (changed) set({ messageHistory });
    };
    return {
      messageHistory: new Map(),
      addMessage: (platform, channelId, message) => {
        const { messageHistory } = get();
        const key = messageKey(platform, channelId);
        let log = messageHistory.get(key);
        if (!log) messageHistory.set(key, (log = new MessageLog<M>()));
        log.push(message);
        if (scheduled) return;
        scheduled = true;
        schedule(publish);
      },
      publish,
    };
  });
