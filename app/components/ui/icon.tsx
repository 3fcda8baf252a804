import type { ComponentProps } from "react";

// A solid icon drawn from path data in a 24-unit box.
export interface IconProps extends Omit<ComponentProps<"svg">, "path"> {
  path: string;
  size?: number;
  color?: string;
  strokeWidth?: number;
}

export function Icon({ path, size = 24, color = "currentColor", strokeWidth, ...props }: IconProps) {
  return (
    <svg viewBox="0 0 24 24" width={size} height={size} aria-hidden="true" {...props}>
      <path
        d={path}
        fill={color}
        fillRule="evenodd"
        stroke={strokeWidth ? color : undefined}
        strokeWidth={strokeWidth}
      />
    </svg>
  );
}
