import { type Modifier, useDraggable, useDroppable } from "@dnd-kit/core";
import type { CSSProperties } from "react";
import type { Point } from "./tabRanking";

export const horizontalOnly: Modifier = ({ transform }) => ({ ...transform, y: 0 });
export const verticalOnly: Modifier = ({ transform }) => ({ ...transform, x: 0 });
export const NO_SHIFT: Point = { x: 0, y: 0 };

// One entry of a row that can be reordered by dragging: it is both dragged and dropped on. While dragged
// it follows the pointer above the others; otherwise it slides by `shift` into the place it will take.
export function useDragSlot(id: string, shift: Point, disabled = false) {
  const draggable = useDraggable({ id, disabled });
  const droppable = useDroppable({ id });
  const dragging = draggable.isDragging;
  const offset = dragging ? (draggable.transform ?? NO_SHIFT) : shift;
  const style: CSSProperties = {
    transform: offset.x || offset.y ? `translate3d(${offset.x}px, ${offset.y}px, 0)` : undefined,
    transition: dragging ? undefined : "transform 250ms ease",
    zIndex: dragging ? 10 : undefined,
  };
  const setNodeRef = (node: HTMLElement | null) => {
    draggable.setNodeRef(node);
    droppable.setNodeRef(node);
  };
  return { setNodeRef, style, handle: { ...draggable.listeners, ...draggable.attributes } };
}
