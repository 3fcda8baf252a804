// The tab strip's drag: its chips ranked at every move, the others sliding aside, and the drop merging tabs
// or reordering them.
import {
  type CollisionDetection,
  type DndContextProps,
  type DragEndEvent,
  PointerSensor,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { useCallback, useRef, useState } from "react";
import { useRelayStore } from "~/features/relay/stores/useRelayStore";
import {
  type Box,
  type ChipBoxes,
  decideDrop,
  displacedShifts,
  type Point,
  rankTargets,
  type RankEntry,
} from "./tabRanking";
import { horizontalOnly, NO_SHIFT } from "./useDragSlot";

const toBox = (rect: { left: number; top: number; width: number; height: number }): Box => ({
  left: rect.left,
  top: rect.top,
  width: rect.width,
  height: rect.height,
});

const moveBy = (box: Box, shift: Point): Box => ({ ...box, left: box.left + shift.x, top: box.top + shift.y });

interface DragView {
  target: string | null;
  hovered: string | null;
}

// `order` is the strip's tab ids; a wrapping strip lets chips move in both directions.
export function useChipDrag(order: string[], wrapping: boolean) {
  const opening = useRef<RankEntry[]>([]);
  const previous = useRef<RankEntry[]>([]);
  const dragged = useRef(false);
  const [drag, setDrag] = useState<{ id: string; view: DragView; shifts: Map<string, Point> } | null>(null);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));

  // Resting boxes of the chips in strip order, as measured for the current drag.
  const resting = useRef(new Map<string, Box>());
  // The shifts drawn now: the collision detection judges the chips where they are shown.
  const shown = useRef(new Map<string, Point>());

  const collisionDetection: CollisionDetection = useCallback(
    ({ active, collisionRect, droppableRects, pointerCoordinates }) => {
      const chips: ChipBoxes[] = [];
      for (const [id, rect] of droppableRects) {
        const box = toBox(rect);
        resting.current.set(String(id), box);
        chips.push({
          id: String(id),
          resting: box,
          displayed: moveBy(box, shown.current.get(String(id)) ?? NO_SHIFT),
        });
      }
      const ranking = rankTargets({
        draggedId: String(active.id),
        dragged: toBox(collisionRect),
        chips,
        pointer: pointerCoordinates,
        opening: opening.current,
        previous: previous.current,
      });
      if (opening.current.length === 0) opening.current = ranking;
      previous.current = ranking;
      return ranking.map((entry) => ({ id: entry.id, data: { value: entry.distance } }));
    },
    [],
  );

  // Where the other chips slide while `id` is dragged towards `target`.
  const shiftsFor = (id: string, target: string | null): Map<string, Point> => {
    if (!target) return new Map();
    const boxes = order.map((chip) => resting.current.get(chip));
    if (boxes.some((box) => !box)) return new Map();
    const list = displacedShifts(boxes as Box[], order.indexOf(id), order.indexOf(target));
    return new Map(order.map((chip, i) => [chip, list[i]!]));
  };

  const showRanking = (id: string) => {
    const ranking = previous.current;
    const target = ranking[0]?.id ?? null;
    shown.current = shiftsFor(id, target);
    setDrag({
      id,
      view: { target, hovered: ranking.find((entry) => entry.hovered)?.id ?? null },
      shifts: shown.current,
    });
  };

  const endDrag = () => {
    opening.current = [];
    previous.current = [];
    shown.current = new Map();
    setDrag(null);
    // The release that ends a drag is not a click on the chip.
    setTimeout(() => (dragged.current = false), 0);
  };

  const onDragEnd = ({ active }: DragEndEvent) => {
    const decision = decideDrop(previous.current, String(active.id), order);
    const { mergeTabs, reorderTabs } = useRelayStore.getState();
    if (decision.kind === "merge") mergeTabs(decision.target, decision.source);
    if (decision.kind === "reorder") reorderTabs(decision.from, decision.to);
    endDrag();
  };

  const context: DndContextProps = {
    sensors,
    autoScroll: false,
    modifiers: wrapping ? [] : [horizontalOnly],
    collisionDetection,
    onDragStart: ({ active }) => {
      dragged.current = true;
      resting.current.clear();
      showRanking(String(active.id));
    },
    onDragMove: ({ active }) => showRanking(String(active.id)),
    onDragEnd,
    onDragCancel: endDrag,
  };
  const others = (id: string) => drag !== null && drag.id !== id;
  return {
    context,
    // Drawn with the ring: another tab is dragged and the pointer is inside this one.
    hovered: (id: string) => others(id) && drag!.view.hovered === id,
    shift: (id: string) => (others(id) ? (drag!.shifts.get(id) ?? NO_SHIFT) : NO_SHIFT),
    wasDragged: () => dragged.current,
  };
}
