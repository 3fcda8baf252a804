import { TooltipProvider } from "~/components/ui/ToolTip";
import { NowPlaying } from "~/features/music/components/NowPlaying";

export default function Music() {
  return (
    <TooltipProvider delayDuration={0}>
      <NowPlaying />
    </TooltipProvider>
  );
}
