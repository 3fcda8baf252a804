import { DndContext } from "@dnd-kit/core";
import { useMemo, useRef } from "react";
import { Link, useLocation, useParams } from "react-router";
import { Icon } from "~/components/ui/icon";
import { chevronRight, gear, plus } from "~/components/ui/icons";
import { mergeClassNames } from "~/components/ui/utils";
import { useChipDrag } from "~/features/relay/drag/useChipDrag";
import { useRelayStore } from "~/features/relay/stores/useRelayStore";
import { useSettingsStore } from "~/stores/useSettingsStore";
import { RelayTabChip } from "./RelayTabChip";
import { useStripScroll } from "./useStripScroll";

export function RelayTabStrip() {
  const tabs = useRelayStore((state) => state.tabs);
  const stackTabs = useSettingsStore((state) => state.stackTabs.value);
  const { tabId } = useParams();
  const { pathname } = useLocation();
  const listRef = useRef<HTMLDivElement>(null);
  const { overflowing, atLeftEnd, atRightEnd } = useStripScroll(listRef, tabs);

  const order = useMemo(() => tabs.map((tab) => tab.id), [tabs]);
  const drag = useChipDrag(order, stackTabs);

  const newTabOpen = pathname.includes("/app/relay/new");
  return (
    <div className="flex select-none items-start gap-1 rounded-t-md bg-foreground/20 px-1 pt-1 dark:bg-foreground/10">
      <div className="relative flex min-w-0 flex-1 items-center">
        <DndContext {...drag.context}>
          <div
            ref={listRef}
            className={mergeClassNames("flex min-w-0 items-center gap-1", stackTabs ? "flex-wrap" : "overflow-hidden")}
          >
            {tabs.map((tab) => (
              <RelayTabChip
                key={tab.id}
                tab={tab}
                open={tab.id === tabId}
                hovered={drag.hovered(tab.id)}
                shift={drag.shift(tab.id)}
                wasDragged={drag.wasDragged}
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
