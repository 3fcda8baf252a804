// The messages of one channel: the last `capacity` in arrival order, in a ring, so that an append costs
// the same however many came before. Each message gets a sequence number, unique in this log, which serves
// as its row key (message ids repeat: a message seen live and in the history is stored twice).
//
// Appends land at once; readers draw from the last published view, taken once per frame. The ring keeps
// some dropped messages a while longer, so that the rows of a view stay readable until the next one.
export const MESSAGE_CAP = 1000;

// What a column draws: the messages with sequence numbers firstSeq .. firstSeq + length - 1.
export interface PublishedView {
  readonly firstSeq: number;
  readonly length: number;
}

export const EMPTY_VIEW: PublishedView = { firstSeq: 0, length: 0 };

export class MessageLog<M> {
  private readonly ring: M[] = [];
  private readonly slots: number;
  // Messages appended in all; the newest has sequence number total - 1.
  private total = 0;
  published: PublishedView = EMPTY_VIEW;

  constructor(readonly capacity = MESSAGE_CAP) {
    this.slots = capacity + Math.ceil(capacity / 4);
  }

  get length(): number {
    return Math.min(this.total, this.capacity);
  }

  // Sequence number of the oldest message held; it grows as older ones are dropped.
  get firstSeq(): number {
    return this.total - this.length;
  }

  push(message: M): void {
    this.ring[this.total % this.slots] = message;
    this.total++;
  }

  // Makes what the log holds now the view readers draw; false when nothing changed since the last one.
  publish(): boolean {
    if (this.published.firstSeq + this.published.length === this.total) return false;
    this.published = { firstSeq: this.firstSeq, length: this.length };
    return true;
  }

  // The message with that sequence number, while the ring still has it.
  bySeq(seq: number): M | undefined {
    return seq >= this.total - this.slots && seq < this.total ? this.ring[seq % this.slots] : undefined;
  }
}
