import { useQueryClient } from "@tanstack/react-query";
import { Button } from "~/components/ui/button";
import { Icon } from "~/components/ui/icon";
import { share } from "~/components/ui/icons";
import { Tooltip, TooltipContent, TooltipTrigger } from "~/components/ui/tooltip";
import { writeText } from "~/lib/shell/clipboard";
import { sendNotification } from "~/lib/shell/notification";
import { musicHistoryLink } from "./musicHistoryLink";

// Copies the public history link; "Link Copied" only once the clipboard has it.
export function ShareButton() {
  const queryClient = useQueryClient();
  const copy = async () => {
    const link = musicHistoryLink(queryClient);
    if (!link) return;
    try {
      await writeText(link);
    } catch (error) {
      console.error("Failed to copy music history link:", error);
      return;
    }
    await sendNotification({ title: "Link Copied", body: "Music history link copied to clipboard" }).catch(() => {});
  };
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button
          size="icon"
          aria-label="Share music history"
          className="shrink-0 bg-background/40"
          onClick={() => void copy()}
        >
          <Icon path={share} size={18} />
        </Button>
      </TooltipTrigger>
      <TooltipContent>Share music history</TooltipContent>
    </Tooltip>
  );
}
