import type { CSSProperties } from "react";
import type { ProfileLook } from "./profileStyle";

// The sender's name in bold: filled with the profile's gradient when it has a plain one, else the sender's colour.
// A name wider than the row ends in an ellipsis, its full text on hover; the identity around it wraps the
// name under the badges before squeezing it, so a name shares a line only at its full width.
export function ChatUsername({
  name,
  color,
  look,
  flipIdentity,
}: {
  name: string;
  color: string;
  look: ProfileLook;
  flipIdentity: boolean;
}) {
  const paint: CSSProperties = look.nameGradient
    ? { backgroundImage: look.nameGradient, backgroundClip: "text", WebkitBackgroundClip: "text", color: "transparent" }
    : { color };
  return (
    <span
      data-part="username"
      title={name}
      className={`relative inline-block min-w-0 max-w-full truncate font-bold ${flipIdentity ? "mr-1" : "ml-1"}`}
    >
      {look.glow && (
        <span aria-hidden className="absolute inset-0 blur-[4px]" style={paint}>
          {name}
        </span>
      )}
      <span className="relative" style={paint}>
        {name}
      </span>
    </span>
  );
}
