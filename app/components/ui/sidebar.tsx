import { Slot } from "@radix-ui/react-slot";
import { cva, type VariantProps } from "class-variance-authority";
import { type ComponentProps, type CSSProperties, createContext, useCallback, useContext, useMemo } from "react";
import { useIsMobile } from "~/hooks/useIsMobile";
import { useSidebarShortcut } from "~/hooks/useSidebarShortcut";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "./tooltip";
import { mergeClassNames } from "./utils";

const COOKIE_MAX_AGE = 60 * 60 * 24 * 7;

export interface SidebarContextValue {
  state: "expanded" | "collapsed";
  open: boolean;
  setOpen: (open: boolean | ((open: boolean) => boolean)) => void;
  toggleSidebar: () => void;
  isMobile: boolean;
}

const SidebarContext = createContext<SidebarContextValue | null>(null);

export function useSidebar(): SidebarContextValue {
  const context = useContext(SidebarContext);
  if (!context) throw new Error("useSidebar must be used within a SidebarProvider.");
  return context;
}

// The sidebar's open state is the caller's (the layout keeps it in the settings); a narrow window shows
// icons only whatever it says. Ctrl/Cmd+S toggles it while mounted.
export function SidebarProvider({
  open,
  onOpenChange,
  className,
  style,
  children,
  ...props
}: ComponentProps<"div"> & { open: boolean; onOpenChange: (open: boolean) => void }) {
  const isMobile = useIsMobile();
  const setOpen = useCallback(
    (value: boolean | ((open: boolean) => boolean)) => {
      const next = typeof value === "function" ? value(open) : value;
      onOpenChange(next);
      // Written only; the state at start comes from the settings.
      document.cookie = `sidebar:state=${next}; path=/; max-age=${COOKIE_MAX_AGE}`;
    },
    [open, onOpenChange],
  );
  const toggleSidebar = useCallback(() => setOpen((value) => !value), [setOpen]);
  useSidebarShortcut(toggleSidebar);
  const state = !isMobile && open ? "expanded" : "collapsed";
  const context = useMemo(
    () => ({ state, open, setOpen, toggleSidebar, isMobile }) as const,
    [state, open, setOpen, toggleSidebar, isMobile],
  );
  return (
    <SidebarContext.Provider value={context}>
      <TooltipProvider delayDuration={0}>
        <div
          style={{ "--sidebar-width": "14rem", "--sidebar-width-icon": "3rem", ...style } as CSSProperties}
          className={mergeClassNames("group/sidebar-wrapper flex min-h-0 w-full flex-1", className)}
          {...props}
        >
          {children}
        </div>
      </TooltipProvider>
    </SidebarContext.Provider>
  );
}

// The inset sidebar, collapsible to icons; its width animates between the two.
export function Sidebar({ className, children, ...props }: ComponentProps<"div">) {
  const { state } = useSidebar();
  return (
    <div
      data-state={state}
      data-collapsible={state === "collapsed" ? "icon" : ""}
      data-variant="inset"
      className={mergeClassNames(
        "group peer flex shrink-0 flex-col text-sidebar-foreground transition-[width] duration-200 [transition-timing-function:cubic-bezier(0.19,1,0.22,1)]",
        state === "collapsed" ? "w-[calc(var(--sidebar-width-icon)+2px)]" : "w-[var(--sidebar-width)]",
        className,
      )}
      {...props}
    >
      <div className="flex h-full w-full flex-col overflow-hidden p-2">{children}</div>
    </div>
  );
}

// The page's rounded panel. It does not clip: a rounded clip over scrolling content makes the web view mask
// every composited layer below it on each frame (the chat columns scroll as such layers), so the square
// scroller inside it scrolls long pages and the pages keep their content off the corners.
export function SidebarInset({ className, children, ...props }: ComponentProps<"main">) {
  return (
    <main
      className={mergeClassNames(
        "relative flex h-[calc(100svh-46px)] min-w-0 flex-1 flex-col rounded-xl bg-background/60 shadow",
        className,
      )}
      {...props}
    >
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">{children}</div>
    </main>
  );
}

export function SidebarHeader({ className, ...props }: ComponentProps<"div">) {
  return <div className={mergeClassNames("flex flex-col gap-2", className)} {...props} />;
}

// The free space between header and footer; the window can be dragged by it.
export function SidebarContent({ className, ...props }: ComponentProps<"div">) {
  return <div data-drag-region="" className={mergeClassNames("flex min-h-0 flex-1 flex-col", className)} {...props} />;
}

export function SidebarFooter({ className, ...props }: ComponentProps<"div">) {
  return <div className={mergeClassNames("flex flex-col gap-2", className)} {...props} />;
}

export function SidebarMenu({ className, ...props }: ComponentProps<"ul">) {
  return <ul className={mergeClassNames("flex w-full min-w-0 flex-col gap-1", className)} {...props} />;
}

export function SidebarMenuItem({ className, ...props }: ComponentProps<"li">) {
  return <li className={mergeClassNames("relative", className)} {...props} />;
}

const sidebarMenuButtonVariants = cva(
  "flex w-full items-center gap-2 overflow-hidden rounded-md p-2 text-left text-sm outline-none transition-[width,height,padding] hover:bg-foreground/10 focus-visible:ring-2 focus-visible:ring-sidebar-ring disabled:pointer-events-none disabled:opacity-50 data-[active=true]:bg-foreground/15 data-[active=true]:font-medium group-data-[collapsible=icon]:!size-8 group-data-[collapsible=icon]:!p-1 [&>span:last-child]:truncate [&>svg]:shrink-0",
  {
    variants: {
      size: { default: "h-8", sm: "h-7 text-xs", md: "h-9", lg: "h-12 group-data-[collapsible=icon]:!p-0" },
    },
    defaultVariants: { size: "default" },
  },
);

export function SidebarMenuButton({
  asChild = false,
  isActive = false,
  size,
  tooltip,
  className,
  ...props
}: ComponentProps<"button"> &
  VariantProps<typeof sidebarMenuButtonVariants> & { asChild?: boolean; isActive?: boolean; tooltip?: string }) {
  const { state } = useSidebar();
  const Component = asChild ? Slot : "button";
  const button = (
    <Component
      data-active={isActive}
      data-size={size ?? "default"}
      className={mergeClassNames(sidebarMenuButtonVariants({ size }), className)}
      {...props}
    />
  );
  if (!tooltip) return button;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent side="right" align="center" hidden={state !== "collapsed"}>
        {tooltip}
      </TooltipContent>
    </Tooltip>
  );
}
