import { isRecord } from "~/lib/json/shapes";
import { persistedStore, shallowMerge } from "~/stores/StoreFileStorage";

export type Platform = "kick" | "twitch";

// One chat channel of a tab, as stored: the ids exactly as the platform gave them (Kick's are numbers).
export interface RelayChannel {
  channelId: number | string;
  chatRoomId: number | string;
  userId: number | string;
  slug: string;
  platform: Platform;
  username: string;
}

export interface RelayTab {
  id: string;
  channels: RelayChannel[];
}

export interface RelayTabsData {
  tabs: RelayTab[];
  lastSelectedTab?: string;
}

export interface RelayTabsState extends RelayTabsData {
  setLastSelectedTab: (id: string) => void;
  addTab: (channels: RelayChannel[]) => string | undefined;
  removeTab: (id: string) => void;
  reorderTabs: (from: number, to: number) => void;
  reorderChannelsInTab: (tabId: string, from: number, to: number) => void;
  mergeTabs: (targetId: string, sourceId: string) => void;
  separateTab: (id: string) => void;
  removeChannelFromTab: (tabId: string, channelId: number | string) => void;
}

// Ids are compared and keyed by their decimal text, whether stored as numbers or texts.
export const idText = (id: unknown): string => (typeof id === "number" || typeof id === "string" ? String(id) : "");

export const messageKey = (platform: string, channelId: unknown) => `${platform}-${idText(channelId)}`;
export const connectionKey = (channelId: unknown, platform: string) => `${idText(channelId)}-${platform}`;

// The list with the entry at `from` moved to `to` of the shortened list; null when either index is out of range.
export function moveEntry<T>(list: readonly T[], from: number, to: number): T[] | null {
  const inRange = (i: number) => Number.isInteger(i) && i >= 0 && i < list.length;
  if (!inRange(from) || !inRange(to)) return null;
  const moved = [...list];
  const [entry] = moved.splice(from, 1);
  moved.splice(to, 0, entry!);
  return moved;
}

const newId = () => crypto.randomUUID();

// A hand-edited or broken "relay.json" must not break the pages: a `tabs` that is not a list reads as none,
// a tab's `channels` that is not a list as none, entries that are not objects are dropped, and a tab
// without a usable id (missing, or one an earlier tab has) gets a new one so that links and keys stay
// unique. Channel fields are kept as stored; readers turn ids into text themselves.
export function checkedTabs(stored: unknown): RelayTab[] {
  if (!Array.isArray(stored)) return [];
  const seen = new Set<string>();
  return stored.filter(isRecord).map((tab) => {
    const id = typeof tab.id === "string" && tab.id !== "" && !seen.has(tab.id) ? tab.id : newId();
    seen.add(id);
    const channels = Array.isArray(tab.channels) ? (tab.channels.filter(isRecord) as unknown as RelayChannel[]) : [];
    return { ...tab, id, channels };
  });
}

export function mergeRelayState<S extends RelayTabsData>(stored: unknown, current: S): S {
  if (!isRecord(stored)) return current;
  const checked: Record<string, unknown> = { ...stored };
  if ("tabs" in stored) checked.tabs = checkedTabs(stored.tabs);
  if (typeof stored.lastSelectedTab !== "string") delete checked.lastSelectedTab;
  return shallowMerge(checked, current);
}

export const createRelayStore = () =>
  persistedStore<RelayTabsState>(
    "relay.json",
    "storage",
    (set, get) => {
      // Applies `change` to the tab with `id`; no update when there is no such tab or nothing changes.
      const updateTab = (id: string, change: (tab: RelayTab) => RelayTab | null) => {
        const { tabs } = get();
        const index = tabs.findIndex((tab) => tab.id === id);
        if (index < 0) return;
        const changed = change(tabs[index]!);
        if (changed === null) return;
        // A tab left without channels has nothing to show: it goes.
        const next =
          changed.channels.length === 0
            ? tabs.filter((_, i) => i !== index)
            : tabs.map((tab, i) => (i === index ? changed : tab));
        set({ tabs: next });
      };
      return {
        tabs: [],
        setLastSelectedTab: (id) => set({ lastSelectedTab: id }),
        addTab: (channels) => {
          if (channels.length === 0) return undefined;
          const id = newId();
          set((state) => ({ tabs: [...state.tabs, { id, channels: [...channels] }] }));
          set({ lastSelectedTab: id });
          return id;
        },
        removeTab: (id) => {
          const { tabs } = get();
          if (tabs.some((tab) => tab.id === id)) set({ tabs: tabs.filter((tab) => tab.id !== id) });
        },
        reorderTabs: (from, to) => {
          const tabs = moveEntry(get().tabs, from, to);
          if (tabs) set({ tabs });
        },
        reorderChannelsInTab: (tabId, from, to) =>
          updateTab(tabId, (tab) => {
            const channels = moveEntry(tab.channels, from, to);
            return channels && { ...tab, channels };
          }),
        mergeTabs: (targetId, sourceId) => {
          const { tabs } = get();
          const target = tabs.find((tab) => tab.id === targetId);
          const source = tabs.find((tab) => tab.id === sourceId);
          if (!target || !source || target === source) return;
          set({
            tabs: tabs
              .filter((tab) => tab !== source)
              .map((tab) => (tab === target ? { ...tab, channels: [...tab.channels, ...source.channels] } : tab)),
            lastSelectedTab: targetId,
          });
        },
        separateTab: (id) => {
          const { tabs } = get();
          const tab = tabs.find((entry) => entry.id === id);
          if (!tab) return;
          const singles = tab.channels.map((channel) => ({ id: newId(), channels: [channel] }));
          set({ tabs: [...tabs.filter((entry) => entry !== tab), ...singles] });
        },
        removeChannelFromTab: (tabId, channelId) =>
          updateTab(tabId, (tab) => {
            const key = idText(channelId);
            const channels = tab.channels.filter((channel) => idText(channel.channelId) !== key);
            return channels.length === tab.channels.length ? null : { ...tab, channels };
          }),
      };
    },
    { merge: mergeRelayState },
  );
