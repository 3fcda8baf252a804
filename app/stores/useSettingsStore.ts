import { isRecord } from "~/lib/json/shapes";
import { persistedStore, shallowMerge } from "./StoreFileStorage";

export type SettingValue = boolean | number | string;
export type RadioChoice = string | { label: string; hint: string };

// One setting as the Settings page shows it and as "settings.json" stores it. The relay entries carry
// their recorded default as `DefaultValue`; files written so far have it that way.
export interface SettingEntry<V extends SettingValue = SettingValue> {
  value: V;
  defaultValue?: V;
  DefaultValue?: V;
  type: string;
  title: string;
  description: string;
  category: string;
  values?: RadioChoice[] | Record<string, string>;
}

export interface SettingsData {
  transparency: SettingEntry<string>;
  theme: SettingEntry<string>;
  updates: SettingEntry<string>;
  autoStart: SettingEntry<boolean>;
  stackTabs: SettingEntry<boolean>;
  avatars: SettingEntry<boolean>;
  flipIdentity: SettingEntry<boolean>;
  showTimeStamps: SettingEntry<boolean>;
  twelveHour: SettingEntry<boolean>;
  hideBadges: SettingEntry<boolean>;
  fontSize: SettingEntry<number>;
  emoteSize: SettingEntry<number>;
  nsfwEmotes: SettingEntry<boolean>;
  animatedEmotes: SettingEntry<boolean>;
  messageSeparator: SettingEntry<boolean>;
  internal: { sidebarOpen: boolean };
}

export type SettingKey = Exclude<keyof SettingsData, "internal">;

export interface SettingsState extends SettingsData {
  updateSetting: (key: string, value: SettingValue) => void;
  setTheme: (value: string) => void;
  setSidebarOpen: (open: boolean) => void;
}

function relay<V extends SettingValue>(value: V, title: string, description: string, recorded: V = value) {
  return { value, DefaultValue: recorded, type: typeof value, title, description, category: "relay" };
}

// The built-in state; the key order is the page's order of groups and rows.
export const builtInSettings = (): SettingsData => ({
  transparency: {
    value: "mica",
    defaultValue: "mica",
    type: "radio",
    title: "Transparency",
    description: "Set the apps window transparency.",
    category: "appearance",
    values: [{ label: "acrylic", hint: "May have performance issues on some versions of Windows." }, "mica", "none"],
  },
  theme: {
    value: "dark",
    defaultValue: "dark",
    type: "radioImage",
    title: "Interface theme",
    description: "Set the apps UI theme.",
    category: "appearance",
    values: { light: "/ui-light.png", dark: "/ui-dark.png" },
  },
  updates: {
    value: "stable",
    defaultValue: "stable",
    type: "radio",
    title: "Update channel",
    description: "Get updates from the stable channel or try new features early on the nightly channel.",
    category: "application",
    values: ["stable", "nightly"],
  },
  autoStart: {
    value: false,
    defaultValue: false,
    type: "boolean",
    title: "Auto Start",
    description: "Start Sablo at startup",
    category: "application",
  },
  stackTabs: relay(false, "Stack tabs", "Allow tabs to be stacked instead of being side by side with scrolling."),
  avatars: relay(true, "Show avatars", "Show avatars in chat."),
  flipIdentity: relay(true, "Flip identity", "Flips username and badge position."),
  showTimeStamps: relay(false, "Show timestamps", "Show a timestamp for the message."),
  twelveHour: relay(true, "Time Format", "Wether to use 12 hour or 24 hours time format."),
  // Recorded as true while the setting in force is off; nothing resets to the recorded value.
  hideBadges: relay(false, "Hide badges", "Hide non Moravel related badges.", true),
  fontSize: relay(13, "Font size (px)", "Set the font size of chat messages."),
  emoteSize: relay(24, "Emote size (px)", "Set the size of emotes in chat."),
  nsfwEmotes: relay(false, "NSFW emotes", "Allow NSFW third-party emotes to be shown in chat."),
  animatedEmotes: relay(true, "Animated emotes", "Choose if emotes are animated or static."),
  messageSeparator: relay(false, "Message Separator", "Adds a : between the username and message."),
  internal: { sidebarOpen: true },
});

// A stored `internal` that is not an object with a boolean `sidebarOpen` (a damaged file) is dropped, so
// the built-in one stays; the layout reads it at every render.
export function mergeStoredSettings(stored: unknown, current: SettingsState): SettingsState {
  if (!isRecord(stored) || !("internal" in stored)) return shallowMerge(stored, current);
  const { internal, ...rest } = stored;
  const usable = isRecord(internal) && typeof internal.sidebarOpen === "boolean";
  return shallowMerge(usable ? stored : rest, current);
}

export const createSettingsStore = () =>
  persistedStore<SettingsState>(
    "settings.json",
    "storage",
    (set) => {
      const updateSetting = (key: string, value: SettingValue) =>
        set((state) => ({ [key]: { ...(state as unknown as Record<string, object>)[key], value } }));
      return {
        ...builtInSettings(),
        updateSetting,
        setTheme: (value) => updateSetting("theme", value),
        setSidebarOpen: (open) => set({ internal: { sidebarOpen: open } }),
      };
    },
    { merge: mergeStoredSettings },
  );

export const useSettingsStore = createSettingsStore();
