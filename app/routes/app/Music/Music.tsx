import { NowPlaying } from "~/components/music/NowPlaying";
import { TooltipProvider } from "~/components/ui/ToolTip";

export default function Music() {
  return (
    <TooltipProvider delayDuration={0}>
      <NowPlaying />
    </TooltipProvider>
  );
}
