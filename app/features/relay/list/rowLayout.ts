// Where a chat column's rows lie: each drawn row's size as the browser measured it, by sequence number, an
// estimate for the rows not drawn yet, and the offset at which each row of the shown view starts. Pure
// geometry: the column applies it to the page.
export class RowLayout {
  private readonly sizes = new Map<number, number>();
  private measuredTotal = 0;
  private firstSeq = 0;
  private length = 0;
  // starts[i]: the offset of row firstSeq + i; starts[length]: the rows' whole height. Valid below `valid`.
  private starts = [0];
  private valid = 1;

  constructor(private readonly initial: number) {}

  // The size assumed for a row not measured yet: the mean of the rows measured, or `initial` before any. A
  // narrow column wraps its lines into rows several times a fixed guess; with that guess a burst at the
  // bottom would draw several times the rows that fit.
  estimate(): number {
    return this.sizes.size > 0 ? this.measuredTotal / this.sizes.size : this.initial;
  }

  // Shows the rows firstSeq .. firstSeq + length - 1. Rows dropped from the front are forgotten; the result
  // is the height they took, by which the rows after them move up.
  show(firstSeq: number, length: number): number {
    if (firstSeq === this.firstSeq && length === this.length) return 0;
    // Measured as they were laid out: forgetting them changes the estimate the others had.
    const end = Math.min(firstSeq, this.firstSeq + this.length);
    const dropped = end > this.firstSeq ? this.start(end) : 0;
    for (let seq = this.firstSeq; seq < end; seq++) this.forget(seq);
    const kept = firstSeq === this.firstSeq;
    this.firstSeq = firstSeq;
    this.length = length;
    this.valid = kept ? Math.min(this.valid, length + 1) : 1;
    return dropped;
  }

  // A drawn row's size; false when it is the one known already (or the row is not shown).
  measure(seq: number, size: number): boolean {
    const index = seq - this.firstSeq;
    if (index < 0 || index >= this.length || this.sizes.get(seq) === size) return false;
    const before = this.estimate();
    this.forget(seq);
    this.sizes.set(seq, size);
    this.measuredTotal += size;
    // A new estimate moves every row not measured, so every start after the first of them.
    this.valid = Math.min(this.valid, this.estimate() === before ? index + 1 : 1);
    return true;
  }

  size(seq: number): number {
    return this.sizes.get(seq) ?? this.estimate();
  }

  start(seq: number): number {
    this.compute();
    return this.starts[seq - this.firstSeq] ?? 0;
  }

  total(): number {
    this.compute();
    return this.starts[this.length]!;
  }

  // The sequence number of the row at `offset` (the last row for an offset past them), or none.
  rowAt(offset: number): number | undefined {
    if (this.length === 0) return undefined;
    this.compute();
    let low = 0;
    let high = this.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle]! <= offset) low = middle;
      else high = middle - 1;
    }
    return this.firstSeq + low;
  }

  // The rows to draw for a viewport at `offset`: those it shows and `overscan` more on each side, as the
  // sequence numbers from .. to - 1.
  range(offset: number, viewport: number, overscan: number): { from: number; to: number } {
    const first = this.rowAt(offset);
    if (first === undefined) return { from: this.firstSeq, to: this.firstSeq };
    const last = this.rowAt(Math.max(offset, offset + viewport - 1))!;
    return {
      from: Math.max(this.firstSeq, first - overscan),
      to: Math.min(this.firstSeq + this.length, last + 1 + overscan),
    };
  }

  private forget(seq: number) {
    const size = this.sizes.get(seq);
    if (size === undefined) return;
    this.measuredTotal -= size;
    this.sizes.delete(seq);
  }

  private compute() {
    if (this.valid > this.length) return;
    if (this.starts.length !== this.length + 1) this.starts.length = this.length + 1;
    this.starts[0] = 0;
    const estimate = this.estimate();
    for (let i = Math.max(1, this.valid); i <= this.length; i++) {
      this.starts[i] = this.starts[i - 1]! + (this.sizes.get(this.firstSeq + i - 1) ?? estimate);
    }
    this.valid = this.length + 1;
  }
}
