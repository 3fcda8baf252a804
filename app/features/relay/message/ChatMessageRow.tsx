import { memo } from "react";
import type { ChatSettings } from "~/features/relay/hooks/useChatSettings";
import type { ChatMessage } from "~/features/relay/hub/types";
import { ChatAvatar } from "./ChatAvatar";
import { ChatUsername } from "./ChatUsername";
import { EmoteImage } from "./EmoteImage";
import { messageTime } from "./messageTime";
import { PlatformBadge } from "./PlatformBadge";
import { ProfileBadge } from "./ProfileBadge";
import { profileLook } from "./profileStyle";
import { readableColor } from "./readableColor";
import { httpsImage } from "./safeImage";

// One chat line as the relay settings want it. Everything from the chat source or the profile server is
// drawn as text or as a checked image address, never as markup. A row is drawn once: again only when its
// message or the column's settings change, not when other messages arrive.
// Its pictures are small and decode as they are painted: decoded apart, each one would bring a second
// painting of its row, and under a flood of new senders that costs more than the decoding.
export const ChatMessageRow = memo(function ChatMessageRow({
  message,
  settings,
}: {
  message: ChatMessage;
  settings: ChatSettings;
}) {
  const look = profileLook(message.MVUser);
  const color = readableColor(String(message.user.color), settings.theme);
  const reply = message.extra?.replyMessage;
  const time = settings.showTimeStamps ? messageTime(message.createdAt, settings.twelveHour) : undefined;
  const badges = settings.hideBadges ? null : (
    <>
      {message.user.badges.map((badge, index) => (
        <PlatformBadge key={index} badge={badge} />
      ))}
      {look.badge && <ProfileBadge badge={look.badge} />}
    </>
  );
  const name = (
    <ChatUsername name={String(message.user.name)} color={color} look={look} flipIdentity={settings.flipIdentity} />
  );
  return (
    <div data-part="message" className="break-words px-2 py-0.5 leading-normal" style={{ fontSize: settings.fontSize }}>
      {reply && (
        <div data-part="reply" className="truncate text-[0.85em] text-muted-foreground">
          Replying to {String(reply.sender?.username ?? "")}: {String(reply.message?.content ?? "")}
        </div>
      )}
      <button
        type="button"
        data-part="identity"
        className="inline-flex max-w-full flex-wrap items-center rounded px-0.5 align-middle hover:bg-foreground/20"
        style={{ color }}
      >
        {time !== undefined && <span className="mr-2 whitespace-nowrap text-muted-foreground">{time}</span>}
        {settings.avatars && <ChatAvatar message={message} look={look} fontSize={settings.fontSize} />}
        {settings.flipIdentity ? (
          <>
            {name}
            {badges}
          </>
        ) : (
          <>
            {badges}
            {name}
          </>
        )}
        {settings.messageSeparator && <span>:</span>}
      </button>{" "}
      <span data-part="text" className="break-words [overflow-wrap:anywhere]">
        {message.parts.map((part, index) => {
          if (part.type !== "emote") return <span key={index}>{String(part.value)} </span>;
          const src = httpsImage(part.src);
          return src ? (
            <EmoteImage key={index} part={part} src={src} settings={settings} />
          ) : (
            <span key={index}>{String(part.value)} </span>
          );
        })}
      </span>
    </div>
  );
});
