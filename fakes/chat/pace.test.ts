import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pace } from "./pace";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "performance"] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the chat pacer", () => {
  it("keeps each source's rate on one timer and owes nothing for the time nobody listens", () => {
    const sent = { steady: 0, varying: 0, sometimes: 0 };
    let listening = true;
    const pacer = pace(
      [
        { rate: () => 30, listening: () => true, send: () => sent.steady++ },
        // 2 a second for the first five seconds, then 10.
        { rate: (now) => (now < 5000 ? 2 : 10), listening: () => true, send: () => sent.varying++ },
        { rate: () => 20, listening: () => listening, send: () => sent.sometimes++ },
      ],
      50,
    );
    vi.advanceTimersByTime(5000);
    listening = false;
    vi.advanceTimersByTime(5000);
    listening = true;
    vi.advanceTimersByTime(1000);
    pacer.stop();
    vi.advanceTimersByTime(1000);
    expect(sent.steady).toBeGreaterThanOrEqual(329);
    expect(sent.steady).toBeLessThanOrEqual(330);
    expect(sent.varying).toBeGreaterThanOrEqual(69);
    expect(sent.varying).toBeLessThanOrEqual(70);
    // Five seconds and one after the pause, without the ten seconds' lines in a heap on its return.
    expect(sent.sometimes).toBeGreaterThanOrEqual(118);
    expect(sent.sometimes).toBeLessThanOrEqual(120);
  });
});
