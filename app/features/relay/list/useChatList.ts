import { type RefObject, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import type { PublishedView } from "~/features/relay/stores/messageLog";
import { ChatListModel } from "./chatListModel";

// A chat column's virtual list: only the rows in view and a few beyond are drawn (`rows`, each a sequence
// number and the key of its element), each measured by the browser; see ChatListModel. The column puts
// `rowsRef` on the rows' box inside its scroller and `rowRef(seq)` on each row, which carries its sequence
// number as `data-seq`.
export function useChatList(
  scrollerRef: RefObject<HTMLDivElement | null>,
  view: PublishedView,
  isPaused: () => boolean,
) {
  const [model] = useState(() => new ChatListModel(isPaused));
  const drawn = useSyncExternalStore(model.subscribe, model.getDrawn);
  const rowsRef = useRef<HTMLDivElement>(null);

  // After the first drawing has been painted; see ChatListModel.attach.
  useEffect(() => {
    const scroller = scrollerRef.current;
    const rows = rowsRef.current;
    return scroller && rows ? model.attach(scroller, rows) : undefined;
  }, [scrollerRef, model]);
  useLayoutEffect(() => model.drew(drawn.from), [model, drawn.from]);
  useLayoutEffect(() => model.show(view), [model, view]);

  const rows = drawn.slots.map((key, index) => ({ seq: drawn.from + index, key }));
  return { rows, rowRef: model.rowRef, rowsRef };
}
