import type { ComponentProps } from "react";
import { mergeClassNames } from "./utils";

// A translucent surface for list rows (the video pages).
export function Card({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={mergeClassNames(
        "rounded-lg border border-foreground/20 bg-background/40 text-card-foreground shadow-lg backdrop-blur-sm",
        className,
      )}
      {...props}
    />
  );
}
