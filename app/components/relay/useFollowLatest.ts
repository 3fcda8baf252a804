import type { Virtualizer } from "@tanstack/react-virtual";
import { type RefObject, useCallback, useEffect, useRef, useState } from "react";
import type { MessageLog } from "~/stores/messageLog";
import { type FollowState, followStep, initialFollow } from "./followRule";

// A column follows its latest message until the user scrolls away from the bottom or holds Alt.
export function useFollowLatest<M>(
  scroller: RefObject<HTMLDivElement | null>,
  virtualizer: Virtualizer<HTMLDivElement, Element>,
  log: MessageLog<M> | undefined,
  version: number,
) {
  const [paused, setPausedState] = useState(false);
  const follow = useRef<FollowState>(initialFollow);
  const setPaused = useCallback((value: boolean) => {
    follow.current = { ...follow.current, paused: value };
    setPausedState(value);
  }, []);
  const length = log?.length ?? 0;

  const scrollToLatest = useCallback(() => {
    setPaused(false);
    if (length > 0) virtualizer.scrollToIndex(length - 1, { align: "end" });
  }, [setPaused, virtualizer, length]);

  // Rows dropped from the front of a full log: the list keeps no size for them. (The list itself keeps
  // the rows in view where they are drawn: it is anchored to the row at the top of the view.)
  const firstSeq = useRef(0);
  useEffect(() => {
    const first = log?.firstSeq ?? 0;
    for (let seq = firstSeq.current; seq < first; seq++) virtualizer.itemSizeCache.delete(seq);
    firstSeq.current = first;
  }, [log, version, virtualizer]);

  useEffect(() => {
    if (!paused && length > 0) virtualizer.scrollToIndex(length - 1, { align: "end" });
  }, [version, paused, length, virtualizer]);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const onScroll = () => {
      follow.current = followStep(follow.current, {
        offset: element.scrollTop,
        scrollSize: element.scrollHeight,
        viewportSize: element.clientHeight,
      });
      setPausedState(follow.current.paused);
    };
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => element.removeEventListener("scroll", onScroll);
  }, [scroller]);

  // Alt anywhere in the window holds every column still; its release, or leaving the window, lets go.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Alt") return;
      event.preventDefault();
      setPaused(true);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key !== "Alt") return;
      event.preventDefault();
      scrollToLatestRef.current();
    };
    const onBlur = () => setPaused(false);
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
    };
  }, [setPaused]);
  const scrollToLatestRef = useRef(scrollToLatest);
  scrollToLatestRef.current = scrollToLatest;

  return { paused, scrollToLatest };
}
