import { type RefObject, useEffect, useState } from "react";

export interface StripScroll {
  overflowing: boolean;
  atLeftEnd: boolean;
  atRightEnd: boolean;
}

function ends(list: HTMLElement) {
  const greatest = list.scrollWidth - list.clientWidth;
  if (list.scrollLeft >= greatest) return { atRightEnd: true, atLeftEnd: false };
  if (list.scrollLeft <= 0) return { atRightEnd: false, atLeftEnd: true };
  return { atRightEnd: false, atLeftEnd: false };
}

// The tab row scrolls sideways with the mouse wheel only; its fades follow its overflow and its ends.
// `content` changes when the chips do, which can change the overflow without resizing the row.
export function useStripScroll(listRef: RefObject<HTMLElement | null>, content: unknown): StripScroll {
  const [scroll, setScroll] = useState<StripScroll>({ overflowing: false, atLeftEnd: false, atRightEnd: false });
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const update = () => setScroll({ overflowing: list.scrollWidth > list.clientWidth, ...ends(list) });
    update();
    // Not passive: the page itself must not scroll under the strip.
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      list.scrollLeft += event.deltaY;
      setScroll((current) => ({ ...current, ...ends(list) }));
    };
    list.addEventListener("wheel", onWheel, { passive: false });
    const observer = typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(update);
    observer?.observe(list);
    return () => {
      list.removeEventListener("wheel", onWheel);
      observer?.disconnect();
    };
  }, [listRef, content]);
  return scroll;
}
