import { type RefObject, useCallback, useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from "react";
import { toBottom } from "./chatListModel";
import { type FollowState, followStep, initialFollow } from "./followRule";
import { watchUserScrolls } from "./userScrollIntent";

// A column follows its latest message until the user scrolls away from the bottom or holds Alt. The list
// keeps a followed column at the bottom after each drawing; this decides when it is followed.
export function useFollowLatest(scrollerRef: RefObject<HTMLDivElement | null>) {
  const [paused, setPausedState] = useState(false);
  const follow = useRef<FollowState>(initialFollow);
  const altHeld = useRef(false);
  const setPaused = useCallback((value: boolean) => {
    follow.current = { ...follow.current, paused: value };
    setPausedState(value);
  }, []);
  // Read by the list where it lays rows out, which may be between drawings.
  const isPaused = useCallback(() => follow.current.paused, []);

  const scrollToLatest = useCallback(() => {
    // The jump itself is no upward scroll: were it to land short of the bottom while rows are measured,
    // the previous report's direction must not pause the column again.
    follow.current = { paused: false, movedUp: false, lastOffset: scrollerRef.current?.scrollTop ?? 0 };
    setPausedState(false);
    toBottom(scrollerRef.current);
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

  return { paused, isPaused, scrollToLatest };
}
