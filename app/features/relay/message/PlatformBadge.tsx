import { RemoteImage } from "~/components/ui/image";
import { Tooltip, TooltipContent, TooltipPortal, TooltipTrigger } from "~/components/ui/tooltip";
import type { ChatBadge } from "~/features/relay/hub/types";
import { httpsImage } from "./safeImage";

// One badge of the chat platform, its text in a tooltip.
export function PlatformBadge({ badge }: { badge: ChatBadge }) {
  const src = httpsImage(badge.img);
  if (!src) return null;
  return (
    <Tooltip delayDuration={0}>
      <TooltipTrigger asChild>
        <RemoteImage
          data-part="platform-badge"
          src={src}
          alt={String(badge.text)}
          className="mr-1 inline-block align-middle"
        />
      </TooltipTrigger>
      <TooltipPortal>
        <TooltipContent>{String(badge.text)}</TooltipContent>
      </TooltipPortal>
    </Tooltip>
  );
}
