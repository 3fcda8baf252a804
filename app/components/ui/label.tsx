import * as LabelPrimitive from "@radix-ui/react-label";
import type { ComponentProps } from "react";
import { mergeClassNames } from "./utils";

export function Label({ className, ...props }: ComponentProps<typeof LabelPrimitive.Root>) {
  return (
    <LabelPrimitive.Root
      className={mergeClassNames("text-sm font-medium leading-none peer-disabled:opacity-70", className)}
      {...props}
    />
  );
}
