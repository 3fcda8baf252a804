import { memo } from "react";
import type { ChatSettings } from "~/features/relay/hooks/useChatSettings";
import type { ChatMessage } from "~/features/relay/hub/types";
import { ChatMessageRow } from "~/features/relay/message/ChatMessageRow";
import type { ColumnNotice } from "~/features/relay/notices/columnNotices";
import { ColumnNotices } from "./ColumnNotices";

// One drawn row of a column: its message and the notices around it. A column is drawn at every publication
// that reaches it; kept apart, the rows whose message, notices and element stay are passed over, so that
// the drawing builds only the rows that came.
export const ColumnRow = memo(function ColumnRow({
  seq,
  message,
  settings,
  rowRef,
  before,
  after,
}: {
  seq: number;
  message: ChatMessage;
  settings: ChatSettings;
  rowRef: (row: HTMLElement | null) => (() => void) | undefined;
  // The notices above the first row of the log, on that row only.
  before: readonly ColumnNotice[] | undefined;
  after: readonly ColumnNotice[] | undefined;
}) {
  return (
    <div data-seq={seq} ref={rowRef} className="w-full [contain:layout_style]">
      <ColumnNotices notices={before} />
      <ChatMessageRow message={message} settings={settings} />
      <ColumnNotices notices={after} />
    </div>
  );
});
