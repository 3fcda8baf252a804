import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useRelayStore } from "~/features/relay/stores/useRelayStore";

// "/app/relay" opens the tab selected last, or the New tab page when it names none.
export default function Relay() {
  const navigate = useNavigate();
  const tabs = useRelayStore((state) => state.tabs);
  const lastSelectedTab = useRelayStore((state) => state.lastSelectedTab);
  useEffect(() => {
    const open = lastSelectedTab !== undefined && tabs.some((tab) => tab.id === lastSelectedTab);
    void navigate(open ? `/app/relay/${lastSelectedTab}` : "/app/relay/new", { replace: true });
  }, [navigate, tabs, lastSelectedTab]);
  return <p className="m-auto text-center text-gray-500">How did you get here?</p>;
}
