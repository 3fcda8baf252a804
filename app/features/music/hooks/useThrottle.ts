import { useCallback, useEffect, useRef } from "react";
import { createThrottle, type Throttle } from "~/features/music/lib/throttle";

// A throttled form of `fn` (the latest `fn` is the one delivered). A delivery still waiting when the
// component unmounts is dropped: after a logout nothing may leave.
export function useThrottle<A extends unknown[]>(fn: (...args: A) => void, windowMs: number): (...args: A) => void {
  const latest = useRef(fn);
  useEffect(() => {
    latest.current = fn;
  }, [fn]);
  const throttle = useRef<Throttle<A>>(null);
  useEffect(() => {
    const made = createThrottle<A>((...args) => latest.current(...args), windowMs);
    throttle.current = made;
    return () => {
      made.cancel();
      throttle.current = null;
    };
  }, [windowMs]);
  return useCallback((...args: A) => throttle.current?.call(...args), []);
}
