import * as AvatarPrimitive from "@radix-ui/react-avatar";
import type { ComponentProps } from "react";
import { mergeClassNames } from "./utils";

export function Avatar({ className, ...props }: ComponentProps<typeof AvatarPrimitive.Root>) {
  return (
    <AvatarPrimitive.Root
      className={mergeClassNames("relative flex h-10 w-10 shrink-0 overflow-hidden rounded-full", className)}
      {...props}
    />
  );
}

// Shown only once the picture has loaded.
export function AvatarImage({ className, ...props }: ComponentProps<typeof AvatarPrimitive.Image>) {
  return <AvatarPrimitive.Image className={mergeClassNames("aspect-square h-full w-full", className)} {...props} />;
}

// Shown while the picture is missing, loading or failed.
export function AvatarFallback({ className, ...props }: ComponentProps<typeof AvatarPrimitive.Fallback>) {
  return (
    <AvatarPrimitive.Fallback
      className={mergeClassNames("flex h-full w-full items-center justify-center rounded-full bg-muted", className)}
      {...props}
    />
  );
}
