import type { Session } from "../../driver/webdriver";

// Runs in the page: hands `report` the epoch time of the page's navigation start and its first
// contentful paint after it, from the page's own timeline, so that it does not depend on when it is asked.
const observe = (report: string) => `
  new PerformanceObserver((list, observer) => {
    const entry = list.getEntriesByName("first-contentful-paint")[0];
    if (entry) { observer.disconnect(); ${report}({ origin: performance.timeOrigin, paint: entry.startTime }); }
  }).observe({ type: "paint", buffered: true });
`;

// For a page served to a browser started without automation: the paint goes back as a beacon.
export const BEACON_SCRIPT = observe("((paint) => navigator.sendBeacon('/paint', JSON.stringify(paint)))");

const SCRIPT = `const done = arguments[arguments.length - 1]; ${observe("done")}`;

export interface FirstPaint {
  // Epoch milliseconds.
  at: number;
  // From the page's navigation start.
  afterNavigationMs: number;
}

export interface PaintTimes {
  origin: number;
  paint: number;
}

export function firstPaint({ origin, paint }: PaintTimes): FirstPaint {
  return { at: origin + paint, afterNavigationMs: paint };
}

export async function firstPaintIn(session: Session): Promise<FirstPaint> {
  return firstPaint(await session.executeAsync<PaintTimes>(SCRIPT));
}
