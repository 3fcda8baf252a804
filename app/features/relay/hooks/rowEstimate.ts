import { measureElement, type Virtualizer } from "@tanstack/react-virtual";

// The size the list assumes for a row not yet drawn: the mean of the column's rows measured so far, or
// `initial` before any. A narrow column wraps its lines into rows several times the initial guess; with
// that guess the list would draw several times the rows that fit each time new ones arrive at the bottom,
// and then move its offset for each of them as they are measured.
export function rowEstimate(initial: number) {
  let total = 0;
  let count = 0;
  const estimateSize = () => (count > 0 ? total / count : initial);
  return {
    estimateSize,
    measureElement: (
      element: Element,
      entry: ResizeObserverEntry | undefined,
      instance: Virtualizer<HTMLDivElement, Element>,
    ) => {
      // Drawn but not yet reported: its size comes with the browser's report after the layout, and reading
      // it now would force a layout per drawing.
      if (!entry)
        return (
          instance.itemSizeCache.get(instance.options.getItemKey(instance.indexFromElement(element))) ?? estimateSize()
        );
      const size = measureElement(element, entry, instance);
      if (size > 0) {
        total += size;
        count++;
      }
      return size;
    },
  };
}
