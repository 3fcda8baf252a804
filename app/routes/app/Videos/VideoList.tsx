import type { ReactNode } from "react";

// A page's list, or its empty text; nothing at all while there is no list (loading, failed, no slug).
export function VideoList<T>({
  items,
  empty,
  children,
}: {
  items: T[] | null | undefined;
  empty: string;
  children: (item: T) => ReactNode;
}) {
  if (!items) return null;
  if (items.length === 0) return <p className="text-center text-lg">{empty}</p>;
  return <div className="flex flex-col gap-2">{items.map(children)}</div>;
}
