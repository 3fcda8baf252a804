import { CloudDownload } from "lucide-react";
import { Button } from "~/components/ui/button";
import { Card } from "~/components/ui/card";
import { RemoteImage } from "~/components/ui/image";

export interface VideoCardProps {
  thumbnail?: string;
  title: string;
  detail: string;
  // Broadcasts put the detail under the title, clips beside it.
  detailBeside?: boolean;
  onDownload: () => void;
}

// One video of a list: its preview, title and detail, and the button that opens the download dialog.
export function VideoCard({ thumbnail, title, detail, detailBeside = false, onDownload }: VideoCardProps) {
  return (
    <Card className="shadow-none">
      <div className="flex items-center gap-3 p-2">
        {thumbnail && <RemoteImage src={thumbnail} alt={title} className="h-10 rounded-md object-cover" />}
        <div className={detailBeside ? "flex min-w-0 flex-1 items-baseline gap-2" : "flex min-w-0 flex-1 flex-col"}>
          <span className="truncate text-lg">{title}</span>
          <span className="truncate text-sm text-muted-foreground">{detail}</span>
        </div>
        <Button variant="outline" size="icon" className="border-0" aria-label="Download" onClick={onDownload}>
          <CloudDownload className="h-5 w-5" />
        </Button>
      </div>
    </Card>
  );
}
