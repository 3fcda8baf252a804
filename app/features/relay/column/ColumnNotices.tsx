import type { ColumnNotice } from "~/features/relay/notices/columnNotices";

// A column's own lines among the messages: told apart from chat by their muted, slanted text.
export function ColumnNotices({ notices }: { notices: readonly ColumnNotice[] | undefined }) {
  return notices?.map((notice) => (
    <div key={notice.id} data-part="notice" className="px-2 py-0.5 text-[0.85em] italic text-muted-foreground">
      {notice.text}
    </div>
  ));
}

// The notices by the row they follow; those from before the first row shown go with it, drawn above it.
export function noticesByRow(notices: readonly ColumnNotice[], firstSeq: number) {
  const after = new Map<number, ColumnNotice[]>();
  const before: ColumnNotice[] = [];
  for (const notice of notices) {
    if (notice.afterSeq < firstSeq) before.push(notice);
    else after.set(notice.afterSeq, [...(after.get(notice.afterSeq) ?? []), notice]);
  }
  return { before, after };
}
