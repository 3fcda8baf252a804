import { useEffect } from "react";
import { disable, enable } from "~/lib/shell/autostart";
import { useSettingsStore } from "~/stores/useSettingsStore";

// Sets the desktop autostart to the setting at mount and at every change, without reading it first.
export function useAutoStartSync() {
  const autoStart = useSettingsStore((state) => state.autoStart.value);
  useEffect(() => {
    (autoStart ? enable() : disable()).catch((error) => console.error("Failed to update auto-start setting:", error));
  }, [autoStart]);
}
