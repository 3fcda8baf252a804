// The messages of one channel: the last `capacity` in arrival order, in a ring, so that an append costs
// the same however many came before. Each message gets a sequence number, unique in this log, which serves
// as its row key (message ids repeat: a message seen live and in the history is stored twice).
export const MESSAGE_CAP = 1000;

export class MessageLog<M> {
  private readonly ring: M[] = [];
  private head = 0;
  length = 0;
  // Sequence number of the oldest message held; it grows as older ones are dropped.
  firstSeq = 0;
  // Grows with every append; readers compare it to tell that the log changed.
  version = 0;

  constructor(readonly capacity = MESSAGE_CAP) {}

  push(message: M): void {
    if (this.length < this.capacity) {
      this.ring[(this.head + this.length) % this.capacity] = message;
      this.length++;
    } else {
      this.ring[this.head] = message;
      this.head = (this.head + 1) % this.capacity;
      this.firstSeq++;
    }
    this.version++;
  }

  at(index: number): M {
    return this.ring[(this.head + index) % this.capacity]!;
  }

  seqAt(index: number): number {
    return this.firstSeq + index;
  }

  toArray(): M[] {
    return Array.from({ length: this.length }, (_, i) => this.at(i));
  }
}
