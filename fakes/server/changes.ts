// Lets a test wait until a condition over a fake's records holds, checked again at each change the fake
// reports (a request recorded or answered, a connection opened or closed, a subscription made) instead of
// on a clock.
export class Changes {
  private readonly waiters = new Set<() => void>();

  notify(): void {
    for (const waiter of [...this.waiters]) waiter();
  }

  until(check: () => boolean): Promise<void> {
    return new Promise((resolve) => {
      const test = () => {
        if (!check()) return;
        this.waiters.delete(test);
        resolve();
      };
      this.waiters.add(test);
      test();
    });
  }
}
