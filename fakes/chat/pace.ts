// Chat lines at a rate, on one timer for many sources: each source's `send` runs `rate(now)` times a
// second on average while it is `listening`. Nothing is owed for the time nobody listens, so a listener
// that comes back gets the rate, not a burst making up for the wait.
export interface PacedSource {
  // Lines a second at this moment (performance.now() milliseconds).
  rate(now: number): number;
  listening(): boolean;
  send(): void;
}

export interface Pacer {
  stop(): void;
}

export function pace(sources: readonly PacedSource[], tickMs: number): Pacer {
  const owed = sources.map(() => 0);
  let last = performance.now();
  const timer = setInterval(() => {
    const now = performance.now();
    for (const [i, source] of sources.entries()) {
      if (!source.listening()) {
        owed[i] = 0;
        continue;
      }
      owed[i]! += ((now - last) * source.rate(now)) / 1000;
      for (; owed[i]! >= 1; owed[i]!--) source.send();
    }
    last = now;
  }, tickMs);
  return { stop: () => clearInterval(timer) };
}
