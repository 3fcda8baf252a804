import { restart } from "~/lib/shell/process";
import { Button } from "./ui/button";
import { Icon } from "./ui/icon";
import { redo } from "./ui/icons";

// The same screen for every error, a path without a route included; restarting is the only way on.
export function ErrorScreen() {
  return (
    <div className="splash-backdrop m-2 mt-0 flex flex-1 flex-col items-center justify-center gap-4 rounded-lg">
      <h1 className="text-lg font-bold">Error</h1>
      <p className="text-center text-sm text-foreground/80">
        Whoops, something went wrong.
        <br />
        Press the button below to restart the app.
      </p>
      <Button variant="destructive" className="gap-2" onClick={() => void restart().catch(() => {})}>
        Restart
        <Icon path={redo} size={18} />
      </Button>
    </div>
  );
}
