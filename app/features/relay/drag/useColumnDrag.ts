// A tab's column drag: the columns between the dragged one and its target slide aside, and the drop
// reorders the tab's channels.
import {
  closestCenter,
  type DndContextProps,
  type DragEndEvent,
  getClientRect,
  PointerSensor,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { useMemo, useRef, useState } from "react";
import { idText } from "~/features/relay/stores/relayTabs";
import { type RelayChannel, useRelayStore } from "~/features/relay/stores/useRelayStore";
import { type Box, displacedShifts, type Point } from "./tabRanking";
import { horizontalOnly, NO_SHIFT, verticalOnly } from "./useDragSlot";

// A column's drag id: its channel id and platform, and which occurrence it is (a tab may hold one channel twice).
const columnIds = (channels: RelayChannel[]) => {
  const seen = new Map<string, number>();
  return channels.map((channel) => {
    const base = `${idText(channel.channelId)}-${channel.platform}`;
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    return `${base}-${n}`;
  });
};

// The columns are the children of the element given `columnsRef`, in the order of `channels`.
export function useColumnDrag(tabId: string, channels: RelayChannel[], sideBySide: boolean) {
  const ids = useMemo(() => columnIds(channels), [channels]);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));
  const [drag, setDrag] = useState<{ from: number; shifts: Point[] | null } | null>(null);
  const columnsRef = useRef<HTMLDivElement>(null);
  // The columns' resting boxes, measured without the shifts a drag gives them.
  const resting = useRef<Box[]>([]);
  const measure = () => {
    const columns = columnsRef.current ? [...columnsRef.current.children] : [];
    resting.current = columns.map((column) => {
      const { left, top, width, height } = getClientRect(column, { ignoreTransform: true });
      return { left, top, width, height };
    });
  };
  const showDrag = (from: number, to: number) =>
    setDrag({
      from,
      shifts: resting.current.length === ids.length ? displacedShifts(resting.current, from, to) : null,
    });
  const indexOf = (id: string | number) => ids.indexOf(String(id));

  const context: DndContextProps = {
    sensors,
    autoScroll: false,
    modifiers: [sideBySide ? horizontalOnly : verticalOnly],
    collisionDetection: closestCenter,
    onDragStart: ({ active }) => {
      measure();
      showDrag(indexOf(active.id), indexOf(active.id));
    },
    onDragMove: measure,
    onDragOver: ({ active, over }) => showDrag(indexOf(active.id), indexOf(over ? over.id : active.id)),
    onDragEnd: ({ active, over }: DragEndEvent) => {
      setDrag(null);
      const from = indexOf(active.id);
      const to = over ? indexOf(over.id) : -1;
      if (from >= 0 && to >= 0 && from !== to) useRelayStore.getState().reorderChannelsInTab(tabId, from, to);
    },
    onDragCancel: () => setDrag(null),
  };
  return {
    ids,
    context,
    columnsRef,
    // Where column `i` slides to while another one is dragged.
    shift: (i: number) => (drag?.shifts && i !== drag.from ? drag.shifts[i]! : NO_SHIFT),
  };
}
