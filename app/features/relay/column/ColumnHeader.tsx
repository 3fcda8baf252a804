import type { HTMLAttributes } from "react";
import { Icon } from "~/components/ui/icon";
import { windowClose } from "~/components/ui/icons";
import { RemoteImage } from "~/components/ui/image";
import { KickGlyph } from "~/features/relay/message/KickGlyph";
import { TwitchGlyph } from "~/features/relay/message/TwitchGlyph";
import type { RelayChannel } from "~/features/relay/stores/useRelayStore";
import { channelAvatar } from "./channelAvatar";

export interface ColumnHeaderProps {
  channel: RelayChannel;
  // The drag facility's listeners and attributes: the header is the column's handle.
  handle: HTMLAttributes<HTMLElement>;
  onClose: () => void;
}

export function ColumnHeader({ channel, handle, onClose }: ColumnHeaderProps) {
  const avatar = channelAvatar(channel);
  return (
    <header {...handle} className="flex cursor-move items-center gap-1 bg-foreground/10 px-1 py-0.5">
      {channel.platform === "twitch" ? (
        <TwitchGlyph size={15} className="shrink-0 text-twitch" />
      ) : (
        <KickGlyph size={15} className="shrink-0 text-kick" />
      )}
      {avatar && (
        <RemoteImage src={avatar} alt={`${channel.username} avatar`} className="size-4 shrink-0 rounded-full" />
      )}
      <span className="min-w-0 flex-1 truncate text-xs">{channel.username}</span>
      <button
        type="button"
        aria-label="Close column"
        onPointerDown={(event) => event.stopPropagation()}
        onClick={onClose}
        className="flex size-[15px] shrink-0 items-center justify-center rounded-full hover:bg-foreground/20"
      >
        <Icon path={windowClose} size={12} />
      </button>
    </header>
  );
}
