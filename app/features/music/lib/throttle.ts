// A function that delivers at most once per window: a call after the window delivers at once; a call
// inside it waits for the window's end with its own values; a call while one waits is dropped.
export function createThrottle<A extends unknown[]>(deliver: (...args: A) => void, windowMs: number) {
  let last = Number.NEGATIVE_INFINITY;
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    call(...args: A): void {
      const now = Date.now();
      if (now - last >= windowMs) {
        last = now;
        deliver(...args);
        return;
      }
      if (timer !== undefined) return;
      timer = setTimeout(
        () => {
          timer = undefined;
          last = Date.now();
          deliver(...args);
        },
        last + windowMs - now,
      );
    },
    // Drops a waiting delivery.
    cancel(): void {
      clearTimeout(timer);
      timer = undefined;
    },
  };
}

export type Throttle<A extends unknown[]> = ReturnType<typeof createThrottle<A>>;
