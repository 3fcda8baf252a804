import { useEffect } from "react";
import { useSettingsStore } from "~/stores/useSettingsStore";

// Ctrl+Shift+T switches between the dark and the light theme.
export function useThemeShortcut() {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.ctrlKey || !event.shiftKey || event.key !== "T") return;
      const { theme, setTheme } = useSettingsStore.getState();
      setTheme(theme.value === "dark" ? "light" : "dark");
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
