import { useQueryClient } from "@tanstack/react-query";
import { Outlet, useNavigate } from "react-router";
import { AppSidebar } from "~/components/sidebar/AppSidebar";
import { SidebarInset, SidebarProvider } from "~/components/ui/sidebar";
import { useMediaUpdates } from "~/features/music/hooks/useMediaUpdates";
// Also starts the chat hub, at the first entry into the signed-in pages.
import { useRelayConnections } from "~/features/relay/hooks/useRelayConnections";
import { JobList } from "~/features/videos/components/JobList";
import { useQueueDriver } from "~/features/videos/queue/useQueueDriver";
import { useAutoStartSync } from "~/hooks/useAutoStartSync";
import { useUpdatePoll } from "~/hooks/useUpdatePoll";
import { logout } from "~/lib/auth/logout";
import { useUser } from "~/lib/auth/user";
import { openInBrowser, profilePage } from "~/lib/net/websitePages";
import { useSettingsStore } from "~/stores/useSettingsStore";

// The frame of every signed-in page, and the background work that runs while one is shown.
export default function Layout() {
  const sidebarOpen = useSettingsStore((state) => state.internal.sidebarOpen);
  const setSidebarOpen = useSettingsStore((state) => state.setSidebarOpen);
  const { data: user } = useUser();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  useMediaUpdates();
  useUpdatePoll();
  useQueueDriver();
  useAutoStartSync();
  useRelayConnections();
  return (
    <SidebarProvider open={sidebarOpen} onOpenChange={setSidebarOpen}>
      <AppSidebar
        user={user}
        onViewAccount={() => openInBrowser(profilePage())}
        onLogout={() => void logout(queryClient, navigate)}
        jobs={(collapsed) => <JobList progressOnly={collapsed} />}
      />
      <SidebarInset>
        <Outlet />
      </SidebarInset>
    </SidebarProvider>
  );
}
