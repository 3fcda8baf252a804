import type { ComponentProps } from "react";
import { mergeClassNames } from "./utils";

export function Input({ className, type, ...props }: ComponentProps<"input">) {
  return (
    <input
      type={type}
      className={mergeClassNames(
        "mv-input h-10 w-full rounded-md border border-foreground/20 bg-foreground/10 px-3 py-2 text-sm placeholder:text-foreground/80 focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring focus-visible:ring-offset-1 focus-visible:ring-offset-background disabled:opacity-50",
        className,
      )}
      {...props}
    />
  );
}
