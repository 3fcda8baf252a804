import { Command as CommandPrimitive, defaultFilter, useCommandState } from "cmdk";
import { type KeyboardEvent, useRef, useState } from "react";
import { CommandGroup, CommandItem, CommandList } from "~/components/ui/command";
import { RemoteImage } from "~/components/ui/image";
import { Input } from "~/components/ui/input";
import { Skeleton } from "~/components/ui/skeleton";
import type { SearchOption } from "~/features/relay/api/searchAnswers";

export interface SearchComboboxProps {
  options: SearchOption[];
  placeholder: string;
  emptyMessage: string;
  search: string;
  onSearchChange: (text: string) => void;
  onSelectOption: (option: SearchOption) => void;
  loading: boolean;
  // Enter with the highlighted option, or with none when no option is visible.
  onEnter: (option?: SearchOption) => void;
  // An option already chosen, marked as added.
  added: (option: SearchOption) => boolean;
}

// Options match by their label only: the slug behind each one is its identity in the list.
const byLabel = (_value: string, search: string, keywords?: string[]) => defaultFilter(keywords?.[0] ?? "", search);

function SearchInput({
  options,
  placeholder,
  search,
  onSearchChange,
  onSelectOption,
  onEnter,
  setOpen,
}: SearchComboboxProps & { setOpen: (open: boolean) => void }) {
  const visible = useCommandState((state) => state.filtered.count);
  const input = useRef<HTMLInputElement>(null);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") return input.current?.blur();
    if (event.key !== "Enter") return;
    const exact = options.find((option) => option.label === search);
    if (exact) onSelectOption(exact);
    // With an option visible, the list chooses the highlighted one itself.
    if (visible === 0) onEnter(undefined);
  };
  return (
    <CommandPrimitive.Input
      asChild
      value={search}
      onValueChange={(text) => {
        onSearchChange(text);
        setOpen(text !== "");
      }}
    >
      <Input ref={input} autoFocus placeholder={placeholder} onKeyDown={onKeyDown} onBlur={() => setOpen(false)} />
    </CommandPrimitive.Input>
  );
}

export function SearchCombobox(props: SearchComboboxProps) {
  const { options, emptyMessage, loading, onEnter, added } = props;
  const [open, setOpen] = useState(false);
  // An empty text closes the list, also when the page empties it (a channel added, a lookup that found
  // nothing); the next change of the text opens it again.
  const shown = open && props.search !== "";
  return (
    <CommandPrimitive filter={byLabel} className="relative w-full">
      <SearchInput {...props} setOpen={setOpen} />
      <div
        hidden={!shown}
        // Pressing on an option keeps the focus in the input.
        onMouseDown={(event) => event.preventDefault()}
        className="absolute top-full z-50 mt-1 w-full rounded-md border border-foreground/20 bg-background"
      >
        <CommandList>
          {loading && <Skeleton className="h-8 w-full" />}
          {!loading && options.length > 0 && (
            <CommandGroup>
              {options.map((option) => (
                <CommandItem
                  key={option.value}
                  value={option.value}
                  keywords={[option.label]}
                  onSelect={() => onEnter(option)}
                >
                  {option.image && (
                    <RemoteImage
                      src={option.image}
                      alt={option.label}
                      className="rounded-full"
                      // Labels stay in one column beside options whose picture did load.
                      fallback={<span className="size-4 shrink-0 rounded-full bg-muted" />}
                    />
                  )}
                  {option.label}
                  {added(option) && <span className="ml-auto text-xs text-muted-foreground">Added</span>}
                </CommandItem>
              ))}
            </CommandGroup>
          )}
          {!loading && <CommandPrimitive.Empty className="px-2 py-1.5 text-sm">{emptyMessage}</CommandPrimitive.Empty>}
        </CommandList>
      </div>
    </CommandPrimitive>
  );
}
