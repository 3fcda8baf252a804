import { Info } from "lucide-react";
import { type ReactNode, useState } from "react";
import { Input } from "~/components/ui/input";
import { Label } from "~/components/ui/label";
import { Tooltip, TooltipContent, TooltipPortal, TooltipTrigger } from "~/components/ui/tooltip";
import type { RadioChoice, SettingEntry, SettingValue } from "~/stores/useSettingsStore";
import { RadioGroup, RadioGroupItem, Switch } from "./choices";

interface ControlProps {
  id: string;
  entry: SettingEntry;
  onChange: (value: SettingValue) => void;
}

// The number a number field stands for: an empty field is 0; text that is no finite number yet (a lone
// "-", "1e") stands for nothing, so the stored value stays instead of becoming NaN (saved as null).
export function numberFromField(text: string, badInput: boolean): number | undefined {
  if (badInput) return undefined;
  const number = Number(text);
  return Number.isFinite(number) ? number : undefined;
}

function NumberControl({ entry, onChange }: ControlProps) {
  // While the field holds text that is no number yet it shows that text, not the stored value.
  const [draft, setDraft] = useState<string>();
  return (
    <Input
      type="number"
      className="max-w-32"
      value={draft ?? Number(entry.value)}
      onChange={(event) => {
        const number = numberFromField(event.target.value, event.target.validity.badInput);
        setDraft(number === undefined ? event.target.value : undefined);
        if (number !== undefined) onChange(number);
      }}
      onBlur={() => setDraft(undefined)}
    />
  );
}

function RadioControl({ id, entry, onChange }: ControlProps) {
  const items: RadioChoice[] = Array.isArray(entry.values) ? entry.values : [];
  return (
    <RadioGroup value={String(entry.value)} onValueChange={onChange}>
      {items.map((item) => {
        const choice = typeof item === "string" ? item : item.label;
        return (
          <div key={choice} className="flex items-center gap-2">
            <RadioGroupItem value={choice} id={`${id}-${choice}`} />
            <Label htmlFor={`${id}-${choice}`}>{choice}</Label>
            {typeof item === "object" && (
              <Tooltip>
                <TooltipTrigger asChild>
                  <Info className="h-4 w-4" />
                </TooltipTrigger>
                <TooltipPortal>
                  <TooltipContent>{item.hint}</TooltipContent>
                </TooltipPortal>
              </Tooltip>
            )}
          </div>
        );
      })}
    </RadioGroup>
  );
}

function RadioImageControl({ id, entry, onChange }: ControlProps) {
  const images = typeof entry.values === "object" && !Array.isArray(entry.values) ? entry.values : {};
  return (
    <RadioGroup orientation="horizontal" className="flex gap-4" value={String(entry.value)} onValueChange={onChange}>
      {Object.entries(images).map(([choice, image]) => (
        <div key={choice}>
          <RadioGroupItem value={choice} id={`${id}-${choice}`} className="peer sr-only" />
          <Label
            htmlFor={`${id}-${choice}`}
            className="block overflow-hidden rounded-md outline outline-2 outline-offset-2 outline-transparent peer-data-[state=checked]:outline-brand"
          >
            <img src={image} alt="Theme Style" width={155} height={100} />
          </Label>
        </div>
      ))}
    </RadioGroup>
  );
}

function BooleanControl({ entry, onChange }: ControlProps) {
  return <Switch checked={entry.value === true} onCheckedChange={onChange} className="data-[state=checked]:bg-brand" />;
}

const controls: Record<string, (props: ControlProps) => ReactNode> = {
  radio: RadioControl,
  radioImage: RadioImageControl,
  boolean: BooleanControl,
  number: NumberControl,
};

export function SettingControl(props: ControlProps) {
  const Control = controls[props.entry.type];
  if (!Control) return <p className="text-sm">Setting type is not recognized.</p>;
  return <Control {...props} />;
}
