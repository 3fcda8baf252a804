import { useEffect } from "react";
import { setAppearance } from "~/lib/shell/appearance";
import { useSettingsStore } from "~/stores/useSettingsStore";

// Hands the theme and transparency to the native backdrop. Keyed on the entry objects, not their values:
// the stored entries arriving after start-up are new objects and bring a second call, even when equal.
export function useAppearance() {
  const theme = useSettingsStore((state) => state.theme);
  const transparency = useSettingsStore((state) => state.transparency);
  useEffect(() => {
    setAppearance({ theme: theme.value, appearance: transparency.value }).catch(() => {});
  }, [theme, transparency]);
  return { theme: theme.value, transparency: transparency.value };
}
