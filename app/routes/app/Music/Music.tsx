import { TooltipProvider } from "~/components/ui/tooltip";
import { NowPlaying } from "~/features/music/components/NowPlaying";

export default function Music() {
  return (
    <TooltipProvider delayDuration={0}>
      <NowPlaying />
    </TooltipProvider>
  );
}
