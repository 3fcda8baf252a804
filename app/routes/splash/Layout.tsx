import { useQuery } from "@tanstack/react-query";
import { Outlet } from "react-router";
import { versionQuery } from "~/lib/shell/app";

// The frame of the boot stages: the logo above the current stage and the version at the bottom. The whole
// area moves the window.
export default function Layout() {
  const { data: version } = useQuery(versionQuery);
  return (
    <main data-drag-region="" className="splash-backdrop flex min-h-0 flex-1 flex-col items-center p-2">
      <div className="flex flex-1 flex-col items-center justify-center gap-10 pb-20">
        <img src="/sablo-logo.png" alt="Sablo Logo" />
        <Outlet />
      </div>
      {version !== undefined && <p className="opacity-50">v{version}</p>}
    </main>
  );
}
