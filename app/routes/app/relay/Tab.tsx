import { DndContext } from "@dnd-kit/core";
import { useEffect } from "react";
import { useNavigate, useParams } from "react-router";
import { mergeClassNames } from "~/components/ui/utils";
import { ChatColumn } from "~/features/relay/column/ChatColumn";
import { ColumnHeader } from "~/features/relay/column/ColumnHeader";
import { type Point } from "~/features/relay/drag/tabRanking";
import { useColumnDrag } from "~/features/relay/drag/useColumnDrag";
import { useDragSlot } from "~/features/relay/drag/useDragSlot";
import { type RelayChannel, useRelayStore } from "~/features/relay/stores/useRelayStore";
import { useMediaQuery } from "~/hooks/useMediaQuery";

// A tab that is missing shows nothing; one empty list keeps the column ids stable meanwhile.
const NO_CHANNELS: RelayChannel[] = [];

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
  const { ids, context, columnsRef, shift } = useColumnDrag(tabId, channels, sideBySide);

  if (!tab) return null;
  return (
    <DndContext {...context}>
      <div
        ref={columnsRef}
        className={mergeClassNames("flex min-h-0 flex-1 gap-0.5 pt-0.5", sideBySide ? "flex-row" : "flex-col")}
      >
        {channels.map((channel, i) => (
          <DraggableColumn
            key={ids[i]}
            id={ids[i]!}
            tabId={tabId}
            channel={channel}
            multi={channels.length > 1}
            shift={shift(i)}
          />
        ))}
      </div>
    </DndContext>
  );
}
