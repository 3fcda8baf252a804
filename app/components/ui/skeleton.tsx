import type { ComponentProps } from "react";
import { mergeClassNames } from "./utils";

export function Skeleton({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={mergeClassNames(
        "animate-pulse rounded-md border border-foreground/10 bg-background/40 shadow-lg backdrop-blur",
        className,
      )}
      {...props}
    />
  );
}
