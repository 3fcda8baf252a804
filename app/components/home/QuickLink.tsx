import type { ReactNode } from "react";
import { Button } from "~/components/ui/button";

// A page of the website, opened in the browser; the click waits for nothing.
export function QuickLink({ icon, title, onOpen }: { icon: ReactNode; title: string; onOpen: () => void }) {
  return (
    <Button
      className="flex w-full flex-col items-center gap-3 bg-background py-3 hover:bg-foreground/5"
      onClick={onOpen}
    >
      {icon}
      <span>{title}</span>
    </Button>
  );
}
