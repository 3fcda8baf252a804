import { memo, type RefObject } from "react";
import { useStore } from "zustand";
import { useChatSettings } from "~/features/relay/hooks/useChatSettings";
import { useChatList } from "~/features/relay/list/useChatList";
import { NO_NOTICES } from "~/features/relay/notices/columnNotices";
import { EMPTY_VIEW } from "~/features/relay/stores/messageLog";
import { useMessageStore, useNoticeStore } from "~/features/relay/stores/useRelayStore";
import { ColumnNotices, noticesByRow } from "./ColumnNotices";
import { ColumnRow } from "./ColumnRow";

// A column's scrolling list of rows, the only part of the column that a publication reaching it draws: the
// column's header, button and message box around it stay as they are (their class names alone, merged at
// every drawing, cost more than the list).
export const ColumnList = memo(function ColumnList({
  messageKey,
  scrollerRef,
  isPaused,
}: {
  messageKey: string;
  scrollerRef: RefObject<HTMLDivElement | null>;
  isPaused: () => boolean;
}) {
  // Drawn from the published view only: appends between publications wake nothing.
  const view = useStore(useMessageStore, (state) => state.messageHistory.get(messageKey)?.published ?? EMPTY_VIEW);
  const log = useMessageStore.getState().messageHistory.get(messageKey);
  const notices = noticesByRow(
    useStore(useNoticeStore, (state) => state.notices.get(messageKey) ?? NO_NOTICES),
    view.firstSeq,
  );
  const settings = useChatSettings();
  const { rows, rowRef, rowsRef } = useChatList(scrollerRef, view, isPaused);
  return (
    // Contained, so that a drawing of the list lays out nothing around it.
    <div ref={scrollerRef} className="min-h-0 flex-1 overflow-y-auto [contain:strict]" data-testid="chat-list">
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
  );
});
