import { motion } from "motion/react";
import { useState } from "react";
import { Icon } from "~/components/ui/icon";
import { download } from "~/components/ui/icons";
import { Progress } from "~/components/ui/progress";
import { useSidebar } from "~/components/ui/sidebar";
import { mergeClassNames } from "~/components/ui/utils";
import { installUpdate } from "~/lib/update/updates";
import { useUpdateStore } from "~/stores/useUpdateStore";

// Colour and place (top, left in percent of the card) of the circles behind the text.
const circles: [string, number, number][] = [
  ["#ff2247", 10, 10],
  ["#ff788f", 60, 80],
  ["#e2af70", 80, 20],
  ["#ff2247", 30, 70],
  ["#ff788f", 50, 40],
];

function Circles({ pointer }: { pointer: { x: number; y: number } | null }) {
  return (
    <div className="pointer-events-none absolute inset-0 overflow-hidden">
      {circles.map(([colour, top, left], i) => (
        <motion.div
          key={i}
          className="absolute h-12 w-12 rounded-full opacity-40 blur-xl"
          style={{ backgroundColor: colour, top: `${top}%`, left: `${left}%` }}
          animate={
            pointer
              ? { top: `${pointer.y}%`, left: `${pointer.x}%`, x: "-50%", y: "-50%" }
              : { top: `${top}%`, left: `${left}%`, x: ["-10%", "10%", "-10%"], y: ["10%", "-10%", "10%"] }
          }
          transition={pointer ? { duration: 0.6 } : { duration: 6 + i, repeat: Infinity, ease: "easeInOut" }}
        />
      ))}
    </div>
  );
}

// The offer of a pending update; a failed install logs and offers it again.
export function UpdateButton() {
  const update = useUpdateStore((state) => state.update);
  const { state } = useSidebar();
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState(0);
  const [pointer, setPointer] = useState<{ x: number; y: number } | null>(null);
  if (!update) return null;

  const start = () => {
    if (installing) return;
    setInstalling(true);
    setProgress(0);
    // The bar moves only while the size is known, and fills at the end.
    installUpdate(update, setProgress).catch((error) => {
      console.error("Download failed:", error);
      setInstalling(false);
      setProgress(0);
    });
  };

  const collapsed = state === "collapsed";
  return (
    <button
      type="button"
      disabled={installing}
      aria-label="Update Available"
      onClick={start}
      onPointerMove={(event) => {
        const box = event.currentTarget.getBoundingClientRect();
        setPointer({
          x: ((event.clientX - box.left) / box.width) * 100,
          y: ((event.clientY - box.top) / box.height) * 100,
        });
      }}
      onPointerLeave={() => setPointer(null)}
      className={mergeClassNames(
        "group/update relative flex w-full items-center gap-2 overflow-hidden rounded-md border border-foreground/10 bg-foreground/5 text-left",
        collapsed ? "h-8 justify-center p-1" : "p-3",
      )}
    >
      {!collapsed && <Circles pointer={pointer} />}
      {installing ? (
        <div className="relative flex w-full flex-col gap-2">
          {!collapsed && <span className="text-sm">Downloading Update...</span>}
          <Progress value={progress} className="h-1 bg-foreground/10" />
        </div>
      ) : (
        <>
          <Icon
            path={download}
            size={collapsed ? 16 : 20}
            className="relative shrink-0 transition-transform [transition-duration:600ms] group-hover/update:rotate-[360deg]"
          />
          {!collapsed && (
            <div className="relative flex flex-col">
              <span className="text-sm font-bold">Update Available</span>
              <span className="text-xs text-foreground/70">Click to install</span>
            </div>
          )}
        </>
      )}
    </button>
  );
}
