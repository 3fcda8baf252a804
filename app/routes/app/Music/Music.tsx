import { NowPlaying } from "~/features/music/components/NowPlaying";
import { TooltipProvider } from "~/components/ui/ToolTip";

export default function Music() {
  return (
    <TooltipProvider delayDuration={0}>
      <NowPlaying />
    </TooltipProvider>
  );
}
