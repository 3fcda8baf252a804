// Tells when a connection has been silent for a while: `heard` only notes the time, so that a flood of
// messages costs one timer a period, not one per message.
export class SilenceWatch {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private last = 0;
  private quietMs = 0;

  constructor(private readonly silent: () => void) {}

  // Calls `silent` once, when nothing was heard for `quietMs` from now on.
  start(quietMs: number): void {
    this.quietMs = quietMs;
    this.last = Date.now();
    this.schedule(quietMs);
  }

  heard(): void {
    this.last = Date.now();
  }

  stop(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  private schedule(delay: number): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      const quiet = Date.now() - this.last;
      if (quiet < this.quietMs) return this.schedule(this.quietMs - quiet);
      this.timer = undefined;
      this.silent();
    }, delay);
  }
}
