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

export function CardTitle({ className, ...props }: ComponentProps<"h3">) {
  return <h3 className={mergeClassNames("text-2xl font-semibold leading-none tracking-tight", className)} {...props} />;
}

export function CardDescription({ className, ...props }: ComponentProps<"p">) {
  return <p className={mergeClassNames("text-sm text-muted-foreground", className)} {...props} />;
}
