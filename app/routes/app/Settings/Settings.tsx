import { Search } from "lucide-react";
import { useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import { Input } from "~/components/ui/input";
import { TooltipProvider } from "~/components/ui/tooltip";
import { useSettingsStore } from "~/stores/useSettingsStore";
import { listSettings, type SettingGroup } from "./listSettings";
import { SettingControl } from "./SettingControl";

// The search follows the URL's "q" whenever the URL changes; typing changes only the page's own text.
function useSearchText() {
  const [searchParams] = useSearchParams();
  const [query, setQuery] = useState(() => searchParams.get("q") ?? "");
  const [followed, setFollowed] = useState(searchParams);
  if (followed !== searchParams) {
    setFollowed(searchParams);
    setQuery(searchParams.get("q") ?? "");
  }
  return [query, setQuery] as const;
}

function Group({ group }: { group: SettingGroup }) {
  const updateSetting = useSettingsStore((state) => state.updateSetting);
  return (
    <section className="flex flex-col">
      <div className="flex items-center gap-3">
        <h2 className="font-bold opacity-50 first-letter:uppercase">{group.category}</h2>
        <div className="h-px flex-1 bg-foreground/20" />
      </div>
      {group.settings.map(({ key, entry }) => (
        <div
          key={key}
          className="flex items-center justify-between gap-6 border-b border-foreground/10 py-4 last:border-b-0"
        >
          <div className="w-1/2">
            <p className="font-bold">{entry.title}</p>
            <p className="text-sm opacity-80">{entry.description}</p>
          </div>
          <div className="flex w-1/2 justify-end">
            <SettingControl id={key} entry={entry} onChange={(value) => updateSetting(key, value)} />
          </div>
        </div>
      ))}
    </section>
  );
}

export default function Settings() {
  const [query, setQuery] = useSearchText();
  const state = useSettingsStore();
  const groups = useMemo(() => listSettings(state, query), [state, query]);
  return (
    <TooltipProvider>
      <div className="flex min-h-0 flex-1 select-none flex-col gap-10 overflow-y-auto p-6">
        <header className="flex items-center justify-between gap-4">
          <h1 className="text-2xl font-bold">Settings</h1>
          <div className="relative w-full max-w-sm">
            <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 opacity-50" />
            <Input
              className="pl-9"
              placeholder="Search settings..."
              value={query}
              onChange={(event) => setQuery(event.target.value)}
            />
          </div>
        </header>
        {groups.map((group) => (
          <Group key={group.category} group={group} />
        ))}
      </div>
    </TooltipProvider>
  );
}
