// Asynchronous work with at most `limit` pieces under way, the rest waiting in the order they came: a
// burst then waits as closures, which cost little, instead of as requests and their answers in flight.
export class BoundedWork {
  private running = 0;
  // A queue read from `head`, so that taking the oldest costs the same however many wait.
  private waiting: (() => void)[] = [];
  private head = 0;

  constructor(private readonly limit: number) {}

  // Settles as `work` does, once it has had its turn.
  run<T>(work: () => Promise<T>): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      const start = () => {
        this.running++;
        // A work that throws before its promise rejects as one.
        void Promise.resolve()
          .then(work)
          .then(resolve, reject)
          .finally(() => this.next());
      };
      if (this.running < this.limit) start();
      else this.waiting.push(start);
    });
  }

  private next(): void {
    this.running--;
    if (this.head === this.waiting.length) return;
    const start = this.waiting[this.head]!;
    this.head++;
    if (this.head === this.waiting.length) {
      this.waiting = [];
      this.head = 0;
    } else if (this.head > 1024 && this.head * 2 > this.waiting.length) {
      this.waiting = this.waiting.slice(this.head);
      this.head = 0;
    }
    start();
  }
}
