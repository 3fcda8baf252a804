import { closestCenter, DndContext, type DragEndEvent, PointerSensor, useSensor, useSensors } from "@dnd-kit/core";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { ChatColumn } from "~/components/relay/ChatColumn";
import { ColumnHeader } from "~/components/relay/ColumnHeader";
import { type Box, displacedShifts, type Point } from "~/components/relay/tabRanking";
import { horizontalOnly, NO_SHIFT, useDragSlot, verticalOnly } from "~/components/relay/useDragSlot";
import { useMediaQuery } from "~/hooks/useMediaQuery";
import { mergeClassNames } from "~/components/ui/utils";
import { idText } from "~/stores/relayTabs";
import { type RelayChannel, useRelayStore } from "~/stores/useRelayStore";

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

  const channels = tab?.channels ?? [];
  const ids = useMemo(() => columnIds(channels), [channels]);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));
  const [drag, setDrag] = useState<{ from: number; to: number } | null>(null);
  const resting = useRef<Box[]>([]);
  const shifts =
    drag && resting.current.length === ids.length ? displacedShifts(resting.current, drag.from, drag.to) : null;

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
      onDragStart={({ active }) =>
        setDrag({ from: ids.indexOf(String(active.id)), to: ids.indexOf(String(active.id)) })
      }
      onDragOver={({ active, over }) =>
        setDrag({
          from: ids.indexOf(String(active.id)),
          to: over ? ids.indexOf(String(over.id)) : ids.indexOf(String(active.id)),
        })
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
            shift={shifts && i !== drag!.from ? shifts[i]! : NO_SHIFT}
          />
        ))}
      </div>
    </DndContext>
  );
}
