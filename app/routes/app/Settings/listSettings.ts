import type { SettingEntry } from "~/stores/useSettingsStore";

export interface ListedSetting {
  key: string;
  entry: SettingEntry;
}

export interface SettingGroup {
  category: string;
  settings: ListedSetting[];
}

// Anything under a key that has a type and a category is shown, keys known only to the stored file too.
function isEntry(value: unknown): value is SettingEntry {
  return typeof value === "object" && value !== null && "type" in value && "category" in value;
}

const lower = (text: unknown) => String(text ?? "").toLowerCase();

// "@name" picks one category exactly; other text is looked for in titles and descriptions. Used as typed.
function matches(entry: SettingEntry, query: string): boolean {
  if (query === "") return true;
  if (query.startsWith("@")) return lower(entry.category) === query.slice(1).toLowerCase();
  const needle = query.toLowerCase();
  return lower(entry.title).includes(needle) || lower(entry.description).includes(needle);
}

// The settings that pass the search, grouped by category in the order of their first entry.
export function listSettings(state: object, query: string): SettingGroup[] {
  const groups = new Map<string, ListedSetting[]>();
  for (const [key, entry] of Object.entries(state)) {
    if (key === "internal" || !isEntry(entry) || !matches(entry, query)) continue;
    const category = String(entry.category);
    groups.set(category, [...(groups.get(category) ?? []), { key, entry }]);
  }
  return [...groups].map(([category, settings]) => ({ category, settings }));
}
