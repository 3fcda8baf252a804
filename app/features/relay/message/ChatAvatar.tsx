import { RemoteImage } from "~/components/ui/image";
import type { ChatMessage } from "~/features/relay/hub/types";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";
import type { ProfileLook } from "./profileStyle";

function avatarAddress(message: ChatMessage): string | undefined {
  try {
    return message.origin === "twitch"
      ? address(serviceAddress("twitch_avatar"), path`/${message.user.name}`)
      : address(serviceAddress("moravel_avatar"), path`/${message.user.name}/thumb`);
  } catch {
    return undefined;
  }
}

// The sender's picture in a ring: the profile's frame over it, or else its gradient around it.
export function ChatAvatar({ message, look, fontSize }: { message: ChatMessage; look: ProfileLook; fontSize: number }) {
  const ring = fontSize + 6;
  const picture = fontSize + 4;
  const src = avatarAddress(message);
  const ringImage = !look.frame && look.ringGradient ? look.ringGradient : undefined;
  return (
    <span
      data-part="avatar"
      className="relative mr-2 inline-flex shrink-0 items-center justify-center rounded-full p-px align-middle"
      style={{ width: ring, height: ring, backgroundImage: ringImage }}
    >
      {src && (
        <RemoteImage
          src={src}
          alt="avatar"
          className="rounded-full object-cover"
          style={{ width: picture, height: picture }}
        />
      )}
      {look.frame && (
        <RemoteImage
          src={look.frame}
          alt=""
          className="pointer-events-none absolute left-1/2 top-1/2 z-10 max-w-none -translate-x-1/2 -translate-y-1/2"
          style={{ width: ring * 1.4, height: ring * 1.4 }}
        />
      )}
    </span>
  );
}
