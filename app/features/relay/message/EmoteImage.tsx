import { useEffect, useState } from "react";
import { RemoteImage } from "~/components/ui/image";
import type { ChatSettings } from "~/features/relay/hooks/useChatSettings";
import type { EmotePart } from "~/features/relay/hub/types";
import { serviceAddress } from "~/lib/net/services";
import { PointedTooltip } from "./PointedTooltip";
import { stillPicture } from "./stillPicture";

function isKickEmote(src: string): boolean {
  try {
    return new URL(src).host === new URL(serviceAddress("kick_emotes")).host;
  } catch {
    return false;
  }
}

const source = (src: string, part: EmotePart) => (isKickEmote(src) ? "Kick" : String(part.provider ?? ""));

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// The picture to draw: the emote's own, or with animations off a still of its first frame once made.
function usePicture(src: string, animated: boolean): string {
  const [still, setStill] = useState<{ src: string; picture: string }>();
  useEffect(() => {
    if (animated) return;
    let current = true;
    stillPicture(src).then(
      (picture) => current && setStill({ src, picture }),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [src, animated]);
  return !animated && still?.src === src ? still.picture : src;
}

// One emote of a message, `src` an https address already checked by the row; its card names its source.
export function EmoteImage({
  part,
  src,
  settings,
}: {
  part: EmotePart;
  src: string;
  settings: Pick<ChatSettings, "emoteSize" | "nsfwEmotes" | "animatedEmotes">;
}) {
  const picture = usePicture(src, settings.animatedEmotes);
  const hidden = part.nsfw === true && !settings.nsfwEmotes;
  const blur = hidden ? "blur-[8px]" : "";
  return (
    <PointedTooltip
      trigger={
        <RemoteImage
          data-part="emote"
          src={picture}
          alt={part.value}
          tabIndex={-1}
          className={`pointer-events-auto inline-block select-none align-middle ${blur}`}
          style={{ height: settings.emoteSize }}
          onClick={(event) => event.preventDefault()}
          fallback={<span data-part="emote">{part.value}</span>}
        />
      }
      className="flex flex-col items-center gap-1"
      card={() => (
        <>
          <RemoteImage src={picture} alt={part.value} className={`h-14 ${blur}`} />
          <span className="text-xs">{capitalised(`${source(src, part)} Emote`.trim())}</span>
          <span className="font-bold">{part.value}</span>
          {hidden && <span className="text-xs">(This emote is Hidden due to NSFW settings)</span>}
        </>
      )}
    />
  );
}
