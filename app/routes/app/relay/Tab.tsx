import { closestCenter, DndContext, type DragEndEvent, PointerSensor, useSensor, useSensors } from "@dnd-kit/core";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { ChatColumn } from "~/features/relay/components/ChatColumn";
import { ColumnHeader } from "~/features/relay/components/ColumnHeader";
import { type Box, displacedShifts, type Point } from "~/features/relay/drag/tabRanking";
import { horizontalOnly, NO_SHIFT, useDragSlot, verticalOnly } from "~/features/relay/drag/useDragSlot";
import { useMediaQuery } from "~/hooks/useMediaQuery";
import { mergeClassNames } from "~/components/ui/utils";
import { idText } from "~/features/relay/stores/relayTabs";
import { type RelayChannel, useRelayStore } from "~/features/relay/stores/useRelayStore";

// A column's drag id: its channel id and platform, and which occurrence it is (a tab may hold one channel twice).
// A tab that is missing shows nothing; one empty list keeps the column ids stable meanwhile.
const NO_CHANNELS: RelayChannel[] = [];

const columnIds = (channels: RelayChannel[]) => {
  const seen = new Map<string, number>();
  return channels.map((channel) => {
    const base = `${idText(channel.channelId)}-${channel.platform}`;
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    return `${base}-${n}`;
  });
};

function DraggableColumn({
  tabId,
  channel,
  id,
  multi,
  shift,
}: {
  tabId: string;
  channel: RelayChannel;
  id: string;
  multi: boolean;
  shift: Point;
}) {
  const slot = useDragSlot(id, shift, !multi);
  return (
    <ChatColumn
      channel={channel}
      columnRef={slot.setNodeRef}
      style={slot.style}
      header={
        multi ? (
          <ColumnHeader
            channel={channel}
            handle={slot.handle}
            onClose={() => useRelayStore.getState().removeChannelFromTab(tabId, channel.channelId)}
          />
        ) : undefined
      }
    />
  );
}

export default function Tab() {
  const { tabId = "" } = useParams();
  const navigate = useNavigate();
  const tabs = useRelayStore((state) => state.tabs);
  const tab = tabs.find((entry) => entry.id === tabId);
  const sideBySide = useMediaQuery("(min-width: 768px)");

  useEffect(() => {
    useRelayStore.getState().setLastSelectedTab(tabId);
  }, [tabId]);
  useEffect(() => {
    if (!tab) void navigate("/app/relay/new", { replace: true });
  }, [tab, navigate]);

  const channels = tab?.channels ?? NO_CHANNELS;
  const ids = useMemo(() => columnIds(channels), [channels]);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));
  const [drag, setDrag] = useState<{ from: number; shifts: Point[] | null } | null>(null);
  // The columns' resting boxes, as the last collision check measured them.
  const resting = useRef<Box[]>([]);
  const showDrag = (from: number, to: number) =>
    setDrag({
      from,
      shifts: resting.current.length === ids.length ? displacedShifts(resting.current, from, to) : null,
    });

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    setDrag(null);
    const from = ids.indexOf(String(active.id));
    const to = over ? ids.indexOf(String(over.id)) : -1;
    if (from >= 0 && to >= 0 && from !== to) useRelayStore.getState().reorderChannelsInTab(tabId, from, to);
  };

  if (!tab) return null;
  return (
    <DndContext
      sensors={sensors}
      autoScroll={false}
      modifiers={[sideBySide ? horizontalOnly : verticalOnly]}
      collisionDetection={(args) => {
        resting.current = ids.map((id) => {
          const rect = args.droppableRects.get(id);
          return rect
            ? { left: rect.left, top: rect.top, width: rect.width, height: rect.height }
            : { left: 0, top: 0, width: 0, height: 0 };
        });
        return closestCenter(args);
      }}
      onDragStart={({ active }) => showDrag(ids.indexOf(String(active.id)), ids.indexOf(String(active.id)))}
      onDragOver={({ active, over }) =>
        showDrag(ids.indexOf(String(active.id)), over ? ids.indexOf(String(over.id)) : ids.indexOf(String(active.id)))
      }
      onDragEnd={onDragEnd}
      onDragCancel={() => setDrag(null)}
    >
      <div className={mergeClassNames("flex min-h-0 flex-1 gap-0.5 pt-0.5", sideBySide ? "flex-row" : "flex-col")}>
        {channels.map((channel, i) => (
          <DraggableColumn
            key={ids[i]}
            id={ids[i]!}
            tabId={tabId}
            channel={channel}
            multi={channels.length > 1}
            shift={drag?.shifts && i !== drag.from ? drag.shifts[i]! : NO_SHIFT}
          />
        ))}
      </div>
    </DndContext>
  );
}
