import { type CSSProperties, type ReactNode, useRef, useState } from "react";
import { useStore } from "zustand";
import { Button } from "~/components/ui/button";
import { Icon } from "~/components/ui/icon";
import { chevronDown, paperPlane } from "~/components/ui/icons";
import { Input } from "~/components/ui/input";
import { mergeClassNames } from "~/components/ui/utils";
import { useChatSettings } from "~/features/relay/hooks/useChatSettings";
import { useChatList } from "~/features/relay/list/useChatList";
import { useFollowLatest } from "~/features/relay/list/useFollowLatest";
import { NO_NOTICES } from "~/features/relay/notices/columnNotices";
import { notSentText } from "~/features/relay/notices/noticeTexts";
import { EMPTY_VIEW } from "~/features/relay/stores/messageLog";
import { idText } from "~/features/relay/stores/relayTabs";
import {
  messageKey,
  type RelayChannel,
  useConnectionStore,
  useMessageStore,
  useNoticeStore,
} from "~/features/relay/stores/useRelayStore";
import { ColumnNotices, noticesByRow } from "./ColumnNotices";
import { ColumnRow } from "./ColumnRow";

export interface ChatColumnProps {
  channel: RelayChannel;
  // The header is the column's drag handle; only a tab of several channels has one.
  header?: ReactNode;
  style?: CSSProperties;
  columnRef?: (node: HTMLElement | null) => void;
}

// A send that fails says so in the column, with the hub's reason; one that succeeds shows when its line
// comes back in the chat.
function sendTo(channel: RelayChannel, text: string) {
  const connection = useConnectionStore.getState().getConnection(idText(channel.channelId), channel.platform);
  const failed = (error: unknown) =>
    useNoticeStore.getState().addNotice(messageKey(channel.platform, channel.channelId), notSentText(error));
  if (!connection) return failed(new Error("the channel is not joined"));
  connection.sendMessage(text).catch(failed);
}

export function ChatColumn({ channel, header, style, columnRef }: ChatColumnProps) {
  const key = messageKey(channel.platform, channel.channelId);
  // Drawn from the published view only: appends between publications wake nothing.
  const view = useStore(useMessageStore, (state) => state.messageHistory.get(key)?.published ?? EMPTY_VIEW);
  const log = useMessageStore.getState().messageHistory.get(key);
  const notices = noticesByRow(
    useStore(useNoticeStore, (state) => state.notices.get(key) ?? NO_NOTICES),
    view.firstSeq,
  );
  const settings = useChatSettings();
  const scroller = useRef<HTMLDivElement>(null);
  const { paused, isPaused, scrollToLatest } = useFollowLatest(scroller);
  const { rows, rowRef, rowsRef } = useChatList(scroller, view, isPaused);
  const [text, setText] = useState("");
  const send = () => {
    sendTo(channel, text);
    setText("");
  };

  return (
    <article
      ref={columnRef}
      style={style}
      className={mergeClassNames(
        "relative flex min-h-0 min-w-0 flex-1 flex-col",
        header && "border border-foreground/10",
      )}
    >
      {header}
      {/* Contained, so that a drawing of the list lays out nothing around it. */}
      <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto [contain:strict]" data-testid="chat-list">
        <div ref={rowsRef} className="w-full">
          {view.length === 0 && <ColumnNotices notices={notices.before} />}
          {rows.map(({ seq, key }) => {
            const message = log?.bySeq(seq);
            return (
              message && (
                <ColumnRow
                  key={key}
                  seq={seq}
                  message={message}
                  settings={settings}
                  rowRef={rowRef(seq)}
                  before={seq === view.firstSeq ? notices.before : undefined}
                  after={notices.after.get(seq)}
                />
              )
            );
          })}
        </div>
      </div>
      <Button
        size="icon"
        aria-label="Jump to latest"
        onClick={scrollToLatest}
        className={mergeClassNames(
          "absolute bottom-12 right-4 rounded-full transition-opacity duration-300",
          paused ? "opacity-100" : "opacity-0",
        )}
      >
        <Icon path={chevronDown} size={20} />
      </Button>
      <div className="flex gap-1 p-1">
        <Input
          placeholder="Send a message"
          className="cursor-text"
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") send();
          }}
        />
        <Button variant="ghost" size="icon" aria-label="Send" className="h-auto w-10" onClick={send}>
          <Icon path={paperPlane} size={20} />
        </Button>
      </div>
    </article>
  );
}
