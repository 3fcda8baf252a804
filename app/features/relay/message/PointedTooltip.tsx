import { cloneElement, type ReactElement, type ReactNode, useState } from "react";
import { Tooltip, TooltipContent, TooltipPortal, TooltipTrigger } from "~/components/ui/tooltip";

// A row's card on one of its pictures, made once the pointer first comes over the picture: under a flood
// a row is drawn once and rarely pointed at, and the tooltip's primitive builds far more per picture than
// the row draws. It then opens at the pointer's first move, as the primitive opens it on its own. The card
// is built only then too.
export function PointedTooltip({
  trigger,
  className,
  card,
}: {
  trigger: ReactElement<{ onPointerEnter?: () => void }>;
  className?: string;
  card: () => ReactNode;
}) {
  const [pointed, setPointed] = useState(false);
  if (!pointed) return cloneElement(trigger, { onPointerEnter: () => setPointed(true) });
  return (
    <Tooltip delayDuration={0}>
      <TooltipTrigger asChild>{trigger}</TooltipTrigger>
      <TooltipPortal>
        <TooltipContent className={className}>{card()}</TooltipContent>
      </TooltipPortal>
    </Tooltip>
  );
}
