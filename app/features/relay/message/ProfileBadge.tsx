import { RemoteImage } from "~/components/ui/image";
import { PointedTooltip } from "./PointedTooltip";
import type { ProfileLook } from "./profileStyle";

// The sender's Moravel badge, with a card naming it and its artist.
export function ProfileBadge({ badge }: { badge: NonNullable<ProfileLook["badge"]> }) {
  const size = badge.name === "Moravel Developer" ? 24 : 20;
  return (
    <PointedTooltip
      trigger={
        <RemoteImage
          data-part="profile-badge"
          src={badge.url}
          alt="Developer"
          className="mr-1 inline-block align-middle"
          style={{ width: size, height: size }}
        />
      }
      className="flex flex-col items-center gap-1"
      card={() => (
        <>
          <RemoteImage src={badge.url} alt="emote" className="h-14" />
          <span className="font-bold">{badge.name}</span>
          {badge.artist && (
            <span className="text-center text-xs">
              Badge Art By
              <br />
              <span className="font-bold">{badge.artist}</span>
            </span>
          )}
        </>
      )}
    />
  );
}
