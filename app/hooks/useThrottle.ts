import { useEffect, useRef, useState } from "react";
import { createThrottle } from "~/lib/music/throttle";

// A throttled form of `fn` (the latest `fn` is the one delivered). A delivery still waiting when the
// component unmounts is dropped: after a logout nothing may leave.
export function useThrottle<A extends unknown[]>(fn: (...args: A) => void, windowMs: number): (...args: A) => void {
  const latest = useRef(fn);
  useEffect(() => {
    latest.current = fn;
  }, [fn]);
  const [throttle] = useState(() => createThrottle<A>((...args) => latest.current(...args), windowMs));
  useEffect(() => () => throttle.cancel(), [throttle]);
  return throttle.call;
}
