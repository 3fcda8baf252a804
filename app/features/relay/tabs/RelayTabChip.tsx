import { useNavigate } from "react-router";
import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuTrigger } from "~/components/ui/context-menu";
import { Icon } from "~/components/ui/icon";
import { split, trash } from "~/components/ui/icons";
import { RemoteImage } from "~/components/ui/image";
import { mergeClassNames } from "~/components/ui/utils";
import { channelAvatar } from "~/features/relay/column/channelAvatar";
import type { Point } from "~/features/relay/drag/tabRanking";
import { useDragSlot } from "~/features/relay/drag/useDragSlot";
import { type RelayTab, useRelayStore } from "~/features/relay/stores/useRelayStore";

export interface RelayTabChipProps {
  tab: RelayTab;
  open: boolean;
  // Drawn with the ring: another tab is dragged and the pointer is inside this one.
  hovered: boolean;
  // Where the chip moves aside to while another one is dragged.
  shift: Point;
  // True from a drag's start until just after its end, so that its release is not a click.
  wasDragged: () => boolean;
}

function platformBorder(tab: RelayTab) {
  if (tab.channels.some((channel) => channel.platform === "twitch")) return "border-twitch";
  if (tab.channels.some((channel) => channel.platform === "kick")) return "border-kick";
  return "border-transparent";
}

export function RelayTabChip({ tab, open, hovered, shift, wasDragged }: RelayTabChipProps) {
  const navigate = useNavigate();
  const { separateTab, removeTab } = useRelayStore.getState();
  const { setNodeRef, handle, style } = useDragSlot(tab.id, shift);
  const first = tab.channels[0];
  const avatar = first && channelAvatar(first);
  return (
    <ContextMenu>
      <ContextMenuTrigger asChild>
        <div
          ref={setNodeRef}
          {...handle}
          role="link"
          data-tab-id={tab.id}
          style={style}
          onClick={() => {
            if (!wasDragged()) navigate(`/app/relay/${tab.id}`);
          }}
          className={mergeClassNames(
            "relative flex min-h-6 w-32 shrink-0 cursor-pointer items-center gap-1 overflow-hidden whitespace-nowrap rounded-t-lg border-b-2 bg-foreground/10 px-2 hover:bg-foreground/20",
            platformBorder(tab),
            open && "bg-foreground/80 text-white hover:bg-foreground/80 dark:text-black",
            hovered && "ring-2 ring-inset ring-primary",
          )}
        >
          {first && (
            <>
              {avatar && (
                <RemoteImage src={avatar} alt={`${first.username} avatar`} className="size-4 shrink-0 rounded-full" />
              )}
              <span className="truncate text-xs">
                {first.username} {tab.channels.length > 1 && `+${tab.channels.length - 1}`}
              </span>
            </>
          )}
        </div>
      </ContextMenuTrigger>
      <ContextMenuContent>
        {tab.channels.length > 1 && (
          <ContextMenuItem onSelect={() => separateTab(tab.id)}>
            <Icon path={split} size={16} />
            Separate Tab
          </ContextMenuItem>
        )}
        <ContextMenuItem onSelect={() => removeTab(tab.id)}>
          <Icon path={trash} size={16} />
          Remove Tab
        </ContextMenuItem>
      </ContextMenuContent>
    </ContextMenu>
  );
}
