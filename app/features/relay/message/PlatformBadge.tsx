import { RemoteImage } from "~/components/ui/image";
import type { ChatBadge } from "~/features/relay/hub/types";
import { PointedTooltip } from "./PointedTooltip";
import { httpsImage } from "./safeImage";

// One badge of the chat platform, its text in a tooltip.
export function PlatformBadge({ badge }: { badge: ChatBadge }) {
  const src = httpsImage(badge.img);
  if (!src) return null;
  return (
    <PointedTooltip
      trigger={
        <RemoteImage
          data-part="platform-badge"
          src={src}
          alt={String(badge.text)}
          className="mr-1 inline-block align-middle"
        />
      }
      card={() => String(badge.text)}
    />
  );
}
