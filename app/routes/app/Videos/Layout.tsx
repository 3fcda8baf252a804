import { Link, Outlet, useLocation } from "react-router";
import { Button } from "~/components/ui/button";

const pages = [
  { title: "Vods", to: "/app/videos", current: (path: string) => path === "/app/videos" },
  { title: "Clips", to: "/app/videos/clips", current: (path: string) => path === "/app/videos/clips" },
];

// The videos pages under one switch between past broadcasts and clips.
export default function Layout() {
  const { pathname } = useLocation();
  return (
    <div className="flex select-none flex-col items-center gap-4 p-4">
      <div className="flex w-1/2 gap-1 rounded-lg border border-foreground/20 p-1">
        {pages.map(({ title, to, current }) => (
          <Button key={to} asChild variant={current(pathname) ? "default" : "ghost"} className="w-full">
            <Link to={to} aria-current={current(pathname) ? "page" : undefined}>
              {title}
            </Link>
          </Button>
        ))}
      </div>
      <div className="w-full">
        <Outlet />
      </div>
    </div>
  );
}
