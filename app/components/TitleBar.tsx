import { useQuery } from "@tanstack/react-query";
import { versionQuery } from "~/lib/shell/app";
import { mainWindow } from "~/lib/shell/window";
import { MoravelMark } from "./MoravelMark";
import { Button } from "./ui/button";
import { Icon } from "./ui/icon";
import { windowClose, windowMaximize, windowMinimize } from "./ui/icons";
import { mergeClassNames } from "./ui/utils";

const ignore = () => {};

async function toggleMaximized() {
  if (await mainWindow.isMaximized()) await mainWindow.unmaximize();
  else await mainWindow.maximize();
}

const windowButtons = [
  { label: "Minimize", icon: windowMinimize, act: () => mainWindow.minimize(), className: "" },
  { label: "Maximize", icon: windowMaximize, act: toggleMaximized, className: "" },
  // The program hides the window and lives on in the tray; with no tray it quits.
  { label: "Close", icon: windowClose, act: () => mainWindow.close(), className: "hover:bg-destructive" },
];

export function TitleBar() {
  const { data: version } = useQuery(versionQuery);
  return (
    // Only the bare row moves the window; the shell ignores presses on its children.
    <div data-drag-region="" className="flex w-full shrink-0 items-center pl-2">
      <div className="flex items-center gap-2">
        <MoravelMark className="h-3 w-auto" />
        <span className="text-sm text-foreground/50">{version ?? ""}</span>
      </div>
      <div className="ml-auto flex">
        {windowButtons.map(({ label, icon, act, className }) => (
          <Button
            key={label}
            variant="ghost"
            aria-label={label}
            className={mergeClassNames("h-8 min-h-0 w-10 rounded-t-none px-0 py-0", className)}
            onClick={() => void act().catch(ignore)}
          >
            <Icon path={icon} size={18} />
          </Button>
        ))}
      </div>
    </div>
  );
}
