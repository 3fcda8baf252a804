import { describe, expect, it } from "vitest";
import { BoundedWork } from "./BoundedWork";

// Work that settles when the test says, recording when it started.
function controlled(started: number[]) {
  const settle = new Map<number, { resolve: (value: number) => void; reject: (error: Error) => void }>();
  const work = (n: number) => () =>
    new Promise<number>((resolve, reject) => {
      started.push(n);
      settle.set(n, { resolve, reject });
    });
  return { work, settle };
}

const ticks = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("BoundedWork", () => {
  it("runs at most its limit at once, starts the others in arrival order, and frees a slot on failure", async () => {
    const started: number[] = [];
    const { work, settle } = controlled(started);
    const bounded = new BoundedWork(2);
    const results = [1, 2, 3, 4, 5].map((n) => bounded.run(work(n)).catch((error: Error) => error.message));
    const thrown = bounded
      .run(() => {
        throw new Error("thrown");
      })
      .catch((error: Error) => error.message);
    await ticks();
    expect(started).toEqual([1, 2]);
    settle.get(2)!.resolve(20);
    await ticks();
    expect(started).toEqual([1, 2, 3]);
    settle.get(1)!.reject(new Error("failed"));
    await ticks();
    expect(started).toEqual([1, 2, 3, 4]);
    for (const n of [3, 4]) settle.get(n)!.resolve(n * 10);
    await ticks();
    settle.get(5)!.resolve(50);
    expect(await Promise.all(results)).toEqual(["failed", 20, 30, 40, 50]);
    expect(await thrown).toBe("thrown");
  });

  it("keeps the order through a long wait", async () => {
    const bounded = new BoundedWork(3);
    const order: number[] = [];
    const all = Array.from({ length: 5000 }, (_, n) =>
      bounded.run(async () => {
        order.push(n);
        await ticks();
        return n;
      }),
    );
    expect(await Promise.all(all)).toEqual(order);
    expect(order).toEqual(Array.from({ length: 5000 }, (_, n) => n));
  });
});
