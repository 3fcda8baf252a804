import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useRelayStore } from "~/features/relay/stores/useRelayStore";
import { cycleTab, shortcutFor } from "./tabShortcuts";

// Ctrl+T and Ctrl+N open the New tab page; Ctrl+Tab and Ctrl+Shift+Tab select the next and previous tab.
export function useRelayShortcuts() {
  const navigate = useNavigate();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = shortcutFor(event);
      if (action.kind === "none") return;
      event.preventDefault();
      if (action.kind === "newTab") return void navigate("/app/relay/new");
      const { tabs, lastSelectedTab, setLastSelectedTab } = useRelayStore.getState();
      const tab = cycleTab(tabs, lastSelectedTab, action.direction);
      if (!tab) return;
      setLastSelectedTab(tab.id);
      void navigate(`/app/relay/${tab.id}`);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [navigate]);
}
