import type { RelayTab } from "~/features/relay/stores/useRelayStore";

export type ShortcutAction = { kind: "newTab" } | { kind: "select"; direction: 1 | -1 } | { kind: "none" };

// The relay keys: Ctrl+T or Ctrl+N (lower-case, so Ctrl+Shift+T stays the theme's) and Ctrl+(Shift+)Tab.
// The Tab key is also read by its code: WebKitGTK reports Ctrl+Shift+Tab (ISO_Left_Tab) as "Unidentified".
export function shortcutFor(event: Pick<KeyboardEvent, "ctrlKey" | "shiftKey" | "key" | "code">): ShortcutAction {
  if (!event.ctrlKey) return { kind: "none" };
  if (event.key === "t" || event.key === "n") return { kind: "newTab" };
  if (event.key === "Tab" || event.code === "Tab") return { kind: "select", direction: event.shiftKey ? -1 : 1 };
  return { kind: "none" };
}

// The next or previous tab after the selected one, wrapping at both ends. With no valid selection, the
// next is the first tab and the previous the last.
export function cycleTab(tabs: RelayTab[], selected: string | undefined, direction: 1 | -1): RelayTab | undefined {
  if (tabs.length === 0) return undefined;
  const i = tabs.findIndex((tab) => tab.id === selected);
  if (i < 0) return direction === 1 ? tabs[0] : tabs[tabs.length - 1];
  return tabs[(i + direction + tabs.length) % tabs.length];
}
