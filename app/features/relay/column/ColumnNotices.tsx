import type { ColumnNotice } from "~/features/relay/notices/columnNotices";

// A column's own lines among the messages: told apart from chat by their muted, slanted text.
export function ColumnNotices({ notices }: { notices: readonly ColumnNotice[] | undefined }) {
  return notices?.map((notice) => (
    <div key={notice.id} data-part="notice" className="px-2 py-0.5 text-[0.85em] italic text-muted-foreground">
      {notice.text}
    </div>
  ));
}

export interface NoticesByRow {
  readonly before: readonly ColumnNotice[];
  readonly after: ReadonlyMap<number, readonly ColumnNotice[]>;
}

// Without notices, as nearly always, the same empty lists, which leave the rows drawn with them as they are.
const NONE: NoticesByRow = { before: [], after: new Map() };

// The notices by the row they follow; those that came just before the first row shown are drawn above it,
// and those after a row that left the log are gone with it.
export function noticesByRow(notices: readonly ColumnNotice[], firstSeq: number): NoticesByRow {
  if (notices.length === 0) return NONE;
  const after = new Map<number, ColumnNotice[]>();
  const before: ColumnNotice[] = [];
  for (const notice of notices) {
    if (notice.afterSeq === firstSeq - 1) before.push(notice);
    else if (notice.afterSeq >= firstSeq) after.set(notice.afterSeq, [...(after.get(notice.afterSeq) ?? []), notice]);
  }
  return { before, after };
}
