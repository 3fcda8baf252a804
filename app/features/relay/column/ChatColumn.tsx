import { type CSSProperties, type ReactNode, useRef, useState } from "react";
import { Button } from "~/components/ui/button";
import { Icon } from "~/components/ui/icon";
import { chevronDown, paperPlane } from "~/components/ui/icons";
import { Input } from "~/components/ui/input";
import { mergeClassNames } from "~/components/ui/utils";
import { useFollowLatest } from "~/features/relay/list/useFollowLatest";
import { notSentText } from "~/features/relay/notices/noticeTexts";
import { idText } from "~/features/relay/stores/relayTabs";
import {
  messageKey,
  type RelayChannel,
  useConnectionStore,
  useNoticeStore,
} from "~/features/relay/stores/useRelayStore";
import { ColumnList } from "./ColumnList";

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
  const scroller = useRef<HTMLDivElement>(null);
  const { paused, isPaused, scrollToLatest } = useFollowLatest(scroller);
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
      <ColumnList messageKey={key} scrollerRef={scroller} isPaused={isPaused} />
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
