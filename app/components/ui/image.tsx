import { type ComponentProps, type ReactNode, useState } from "react";

// A picture from outside (an emote, badge, avatar, cover or preview): one that cannot be loaded shows
// `fallback`, nothing unless given, in place of the web view's broken-image box with its alternative text.
export function RemoteImage({ fallback = null, onError, ...props }: ComponentProps<"img"> & { fallback?: ReactNode }) {
  const [failed, setFailed] = useState<string>();
  if (props.src !== undefined && failed === props.src) return fallback;
  return (
    <img
      {...props}
      onError={(event) => {
        setFailed(props.src);
        onError?.(event);
      }}
    />
  );
}
