import { Outlet } from "react-router";
import { TooltipProvider } from "~/components/ui/tooltip";
import { useRelayStore } from "~/features/relay/stores/useRelayStore";
import { RelayTabStrip } from "~/features/relay/tabs/RelayTabStrip";
import { useRelayShortcuts } from "~/features/relay/tabs/useRelayShortcuts";
import { useReadSettled } from "~/hooks/useReadSettled";

export default function RelayLayout() {
  useRelayShortcuts();
  // The pages decide on the stored tabs, so they wait until "relay.json" has been read (or failed to be).
  const ready = useReadSettled(useRelayStore);
  return (
    <TooltipProvider delayDuration={0}>
      <section id="relay" className="flex h-full min-h-0 w-full flex-1 flex-col">
        <RelayTabStrip />
        <div className="flex min-h-0 flex-1 flex-col">{ready && <Outlet />}</div>
      </section>
    </TooltipProvider>
  );
}
