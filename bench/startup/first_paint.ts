import type { Session } from "../../tests/e2e/webdriver";

// Runs in the page: the epoch time of its first contentful paint, from the page's own timeline, so that it
// does not depend on when the driver asks. Waits for the paint if it has not happened yet.
const SCRIPT = `
  const done = arguments[arguments.length - 1];
  const report = (entry) => done({ origin: performance.timeOrigin, paint: entry.startTime });
  const seen = performance.getEntriesByName("first-contentful-paint")[0];
  if (seen) return report(seen);
  new PerformanceObserver((list, observer) => {
    const entry = list.getEntriesByName("first-contentful-paint")[0];
    if (entry) { observer.disconnect(); report(entry); }
  }).observe({ type: "paint", buffered: true });
`;

export interface FirstPaint {
  // Epoch milliseconds.
  at: number;
  // From the page's navigation start.
  afterNavigationMs: number;
}

export async function firstPaint(session: Session): Promise<FirstPaint> {
  const { origin, paint } = await session.executeAsync<{ origin: number; paint: number }>(SCRIPT);
  return { at: origin + paint, afterNavigationMs: paint };
}
