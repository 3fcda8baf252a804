import { RemoteImage } from "~/components/ui/image";
import { Tooltip, TooltipContent, TooltipPortal, TooltipTrigger } from "~/components/ui/tooltip";
import type { ProfileLook } from "./profileStyle";

// The sender's Moravel badge, with a card naming it and its artist.
export function ProfileBadge({ badge }: { badge: NonNullable<ProfileLook["badge"]> }) {
  const size = badge.name === "Moravel Developer" ? 24 : 20;
  return (
    <Tooltip delayDuration={0}>
      <TooltipTrigger asChild>
        <RemoteImage
          data-part="profile-badge"
          src={badge.url}
          alt="Developer"
          className="mr-1 inline-block align-middle"
          style={{ width: size, height: size }}
        />
      </TooltipTrigger>
      <TooltipPortal>
        <TooltipContent className="flex flex-col items-center gap-1">
          <RemoteImage src={badge.url} alt="emote" className="h-14" />
          <span className="font-bold">{badge.name}</span>
          {badge.artist && (
            <span className="text-center text-xs">
              Badge Art By
              <br />
              <span className="font-bold">{badge.artist}</span>
            </span>
          )}
        </TooltipContent>
      </TooltipPortal>
    </Tooltip>
  );
}
