import {
  type CollisionDetection,
  DndContext,
  type DragEndEvent,
  PointerSensor,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { useCallback, useMemo, useRef, useState } from "react";
import { Link, useLocation, useParams } from "react-router";
import { Icon } from "~/components/ui/icon";
import { chevronRight, gear, plus } from "~/components/ui/icons";
import { mergeClassNames } from "~/components/ui/utils";
import { useRelayStore } from "~/features/relay/stores/useRelayStore";
import { useSettingsStore } from "~/stores/useSettingsStore";
import { RelayTabChip } from "./RelayTabChip";
import {
  type Box,
  type ChipBoxes,
  decideDrop,
  displacedShifts,
  type Point,
  rankTargets,
  type RankEntry,
} from "~/features/relay/drag/tabRanking";
import { horizontalOnly, NO_SHIFT } from "~/features/relay/drag/useDragSlot";
import { useStripScroll } from "./useStripScroll";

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

export function RelayTabStrip() {
  const tabs = useRelayStore((state) => state.tabs);
  const stackTabs = useSettingsStore((state) => state.stackTabs.value);
  const { tabId } = useParams();
  const { pathname } = useLocation();
  const listRef = useRef<HTMLDivElement>(null);
  const { overflowing, atLeftEnd, atRightEnd } = useStripScroll(listRef, tabs);

  const opening = useRef<RankEntry[]>([]);
  const previous = useRef<RankEntry[]>([]);
  const dragged = useRef(false);
  const [drag, setDrag] = useState<{ id: string; view: DragView; shifts: Map<string, Point> } | null>(null);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));

  const order = useMemo(() => tabs.map((tab) => tab.id), [tabs]);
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

  const newTabOpen = pathname.includes("/app/relay/new");
  return (
    <div className="flex select-none items-start gap-1 rounded-t-md bg-foreground/20 px-1 pt-1 dark:bg-foreground/10">
      <div className="relative flex min-w-0 flex-1 items-center">
        <DndContext
          sensors={sensors}
          autoScroll={false}
          modifiers={stackTabs ? [] : [horizontalOnly]}
          collisionDetection={collisionDetection}
          onDragStart={({ active }) => {
            dragged.current = true;
            resting.current.clear();
            showRanking(String(active.id));
          }}
          onDragMove={({ active }) => showRanking(String(active.id))}
          onDragEnd={onDragEnd}
          onDragCancel={endDrag}
        >
          <div
            ref={listRef}
            className={mergeClassNames("flex min-w-0 items-center gap-1", stackTabs ? "flex-wrap" : "overflow-hidden")}
          >
            {tabs.map((tab) => (
              <RelayTabChip
                key={tab.id}
                tab={tab}
                open={tab.id === tabId}
                hovered={drag !== null && drag.id !== tab.id && drag.view.hovered === tab.id}
                shift={drag && drag.id !== tab.id ? (drag.shifts.get(tab.id) ?? NO_SHIFT) : NO_SHIFT}
                wasDragged={() => dragged.current}
              />
            ))}
            <Link
              to="/app/relay/new"
              aria-label="New tab"
              className={mergeClassNames(
                "flex h-6 shrink-0 items-center rounded-t-lg px-2 hover:bg-foreground/20",
                newTabOpen && "bg-foreground/80 text-white hover:bg-foreground/80 dark:text-black",
              )}
            >
              <Icon path={plus} size={16} />
            </Link>
          </div>
        </DndContext>
        {overflowing && (
          <>
            <div
              className={mergeClassNames(
                "pointer-events-none absolute inset-y-0 left-0 w-10 bg-gradient-to-r from-black/40 to-transparent",
                atLeftEnd && "hidden",
              )}
            />
            <div
              className={mergeClassNames(
                "pointer-events-none absolute inset-y-0 right-0 w-10 bg-gradient-to-l from-black/40 to-transparent",
                atRightEnd && "hidden",
              )}
            />
          </>
        )}
      </div>
      <div className={mergeClassNames("flex shrink-0 items-center gap-1", stackTabs ? "self-start" : "self-center")}>
        {overflowing && (
          <>
            <Icon path={chevronRight} size={16} className="text-muted-foreground" />
            <Link
              to="/app/relay/new"
              aria-label="New tab"
              className="flex size-6 items-center justify-center rounded-full hover:bg-foreground/20"
            >
              <Icon path={plus} size={16} />
            </Link>
          </>
        )}
        <Link
          to="/app/settings?q=@relay"
          aria-label="Relay settings"
          className="flex size-6 items-center justify-center rounded-full hover:bg-foreground/20"
        >
          <Icon path={gear} size={16} />
        </Link>
      </div>
    </div>
  );
}
