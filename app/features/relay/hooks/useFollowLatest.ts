import type { Virtualizer } from "@tanstack/react-virtual";
import { type RefObject, useCallback, useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from "react";
import type { PublishedView } from "~/features/relay/stores/messageLog";
import { type FollowState, followStep, initialFollow } from "~/features/relay/components/followRule";
import { watchUserScrolls } from "./userScrollIntent";

export const ESTIMATED_ROW = 20;

// The jump to the latest row: one write of the offset, which the browser bounds to the bottom. The list's
// own scrollToIndex would settle over the next frames, writing again each time a row's size comes in.
function toBottom(element: HTMLElement | null) {
  if (element) element.scrollTop = element.scrollHeight;
}

// A column follows its latest message until the user scrolls away from the bottom or holds Alt. It draws
// the published view of its channel, so it follows at most once per publication, not once per message.
export function useFollowLatest(
  scrollerRef: RefObject<HTMLDivElement | null>,
  virtualizer: Virtualizer<HTMLDivElement, Element>,
  view: PublishedView,
) {
  const [paused, setPausedState] = useState(false);
  const follow = useRef<FollowState>(initialFollow);
  const altHeld = useRef(false);
  const setPaused = useCallback((value: boolean) => {
    follow.current = { ...follow.current, paused: value };
    setPausedState(value);
  }, []);
  const { firstSeq } = view;

  const scrollToLatest = useCallback(() => {
    // The jump itself is no upward scroll: were it to land short of the bottom while rows are measured,
    // the previous report's direction must not pause the column again.
    follow.current = { paused: false, movedUp: false, lastOffset: scrollerRef.current?.scrollTop ?? 0 };
    setPausedState(false);
    toBottom(scrollerRef.current);
  }, [scrollerRef]);

  // Rows dropped from the front of a full log: forget their sizes and, while paused, move the view up by
  // their height, so that the rows in view stay where they are drawn.
  const shownFirst = useRef(0);
  useLayoutEffect(() => {
    let dropped = 0;
    for (let seq = shownFirst.current; seq < firstSeq; seq++) {
      dropped += virtualizer.itemSizeCache.get(seq) ?? ESTIMATED_ROW;
      virtualizer.itemSizeCache.delete(seq);
    }
    shownFirst.current = firstSeq;
    const element = scrollerRef.current;
    if (dropped > 0 && follow.current.paused && element) element.scrollTop = Math.max(0, element.scrollTop - dropped);
  }, [firstSeq, virtualizer, scrollerRef]);

  // Once per drawing in which the column's rows or its own height changed: in the browser's report of the
  // new sizes, which comes after the drawing's layout and before its paint, so the rows drawn are measured
  // and the jump costs no layout of its own (from a layout effect it forced one per column). Rows measured
  // later (pictures loaded) change the size again, which is a drawing of its own.
  useEffect(() => {
    const element = scrollerRef.current;
    const rows = element?.firstElementChild;
    if (!element || !rows) return;
    const sizes = new ResizeObserver(() => {
      if (!follow.current.paused) toBottom(element);
    });
    sizes.observe(rows);
    sizes.observe(element);
    return () => sizes.disconnect();
  }, [scrollerRef]);
  useLayoutEffect(() => {
    if (!paused) toBottom(scrollerRef.current);
  }, [paused, scrollerRef]);

  useEffect(() => {
    const element = scrollerRef.current;
    if (!element) return;
    const user = watchUserScrolls(element);
    const onScroll = () => {
      const next = followStep(follow.current, {
        offset: element.scrollTop,
        scrollSize: element.scrollHeight,
        viewportSize: element.clientHeight,
        byUser: user.byUser(),
      });
      // While Alt is held nothing resumes following: the list's own adjustments near the bottom would.
      follow.current = altHeld.current ? { ...next, paused: true } : next;
      setPausedState(follow.current.paused);
    };
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      element.removeEventListener("scroll", onScroll);
      user.stop();
    };
  }, [scrollerRef]);

  const onAltReleased = useEffectEvent(() => scrollToLatest());
  // Alt anywhere in the window holds every column still; its release, or leaving the window, lets go.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Alt") return;
      event.preventDefault();
      altHeld.current = true;
      setPaused(true);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key !== "Alt") return;
      event.preventDefault();
      altHeld.current = false;
      onAltReleased();
    };
    const onBlur = () => {
      altHeld.current = false;
      setPaused(false);
    };
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
    };
  }, [setPaused]);

  return { paused, scrollToLatest };
}
