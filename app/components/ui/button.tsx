import { Slot } from "@radix-ui/react-slot";
import { cva, type VariantProps } from "class-variance-authority";
import type { ComponentProps } from "react";
import { mergeClassNames } from "./utils";

export const buttonVariants = cva(
  "mv-button inline-flex items-center justify-center rounded-md font-medium transition-colors focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring disabled:pointer-events-none disabled:opacity-50",
  {
    variants: {
      variant: {
        default: "border border-foreground/20 bg-foreground/10 text-foreground hover:bg-foreground/20",
        brand: "bg-brand text-brand-foreground shadow-sm hover:bg-brand/90",
        destructive: "bg-destructive text-destructive-foreground hover:bg-destructive/90",
        destructiveOutline:
          "border border-destructive bg-transparent hover:bg-destructive hover:text-destructive-foreground",
        outline: "border border-foreground/20 bg-transparent hover:bg-foreground/20 hover:text-muted-foreground",
        ghost: "hover:bg-foreground/20 hover:text-foreground",
        blank: "bg-transparent",
      },
      size: {
        default: "min-h-9 px-4 py-2",
        icon: "h-9 w-9",
      },
    },
    defaultVariants: { variant: "default", size: "default" },
  },
);

export type ButtonProps = ComponentProps<"button"> & VariantProps<typeof buttonVariants> & { asChild?: boolean };

export function Button({ className, variant, size, asChild = false, ...props }: ButtonProps) {
  const Component = asChild ? Slot : "button";
  return <Component className={mergeClassNames(buttonVariants({ variant, size }), className)} {...props} />;
}
