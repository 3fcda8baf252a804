import { create, type StoreApi } from "zustand";
import type { MessageState } from "~/features/relay/stores/relayMessages";

// Lines a column shows among its messages that are no chat: its connection lost and back, a send that
// failed. Kept apart from the message logs, so that they take no room of the cap and count as no message.
// Each is drawn after the message that was the latest when it came (before the first one when there was
// none), and goes when that message leaves the log.
export interface ColumnNotice {
  readonly id: number;
  readonly afterSeq: number;
  readonly text: string;
}

export interface NoticeState {
  // Message key to that column's notices, oldest first; an array is replaced, never changed.
  notices: Map<string, readonly ColumnNotice[]>;
  addNotice: (key: string, text: string) => void;
}

// A column whose connection keeps failing while no message comes gathers notices of nothing else.
const MAX_NOTICES = 50;

export const NO_NOTICES: readonly ColumnNotice[] = [];

export const createNoticeStore = <M>(messages: StoreApi<MessageState<M>>) =>
  create<NoticeState>()((set, get) => {
    let nextId = 0;
    return {
      notices: new Map(),
      addNotice: (key, text) => {
        const log = messages.getState().messageHistory.get(key);
        const firstSeq = log?.firstSeq ?? 0;
        const afterSeq = log ? firstSeq + log.length - 1 : -1;
        const kept = (get().notices.get(key) ?? NO_NOTICES).filter((notice) => notice.afterSeq >= firstSeq - 1);
        const next = [...kept, { id: nextId++, afterSeq, text }].slice(-MAX_NOTICES);
        set((state) => ({ notices: new Map(state.notices).set(key, next) }));
      },
    };
  });
