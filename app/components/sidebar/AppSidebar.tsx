import type { ReactNode } from "react";
import { Icon } from "~/components/ui/icon";
import { sidebar } from "~/components/ui/icons";
import {
  Sidebar,
  SidebarContent,
  SidebarFooter,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuButton,
  SidebarMenuItem,
  useSidebar,
} from "~/components/ui/sidebar";
import { footer, navMain } from "./navigation";
import { NavMenu } from "./NavMenu";
import { UpdateButton } from "./UpdateButton";
import { UserMenu, type UserMenuProps } from "./UserMenu";

function ToggleButton() {
  const { isMobile, toggleSidebar } = useSidebar();
  if (isMobile) return null;
  return (
    <SidebarMenu>
      <SidebarMenuItem>
        <SidebarMenuButton tooltip="Toggle Sidebar" onClick={toggleSidebar}>
          {/* As wide as the entries' icon boxes, so that icon and label line up with theirs. */}
          <span className="flex h-6 w-6 shrink-0 items-center justify-center">
            <Icon path={sidebar} size={16} />
          </span>
          <span>Toggle Sidebar</span>
        </SidebarMenuButton>
      </SidebarMenuItem>
    </SidebarMenu>
  );
}

export interface AppSidebarProps extends UserMenuProps {
  // The job list of the footer, given whether the sidebar is collapsed to its icons.
  jobs: (collapsed: boolean) => ReactNode;
}

export function AppSidebar({ user, onViewAccount, onLogout, jobs }: AppSidebarProps) {
  const { state } = useSidebar();
  return (
    <Sidebar>
      <SidebarHeader>
        <UserMenu user={user} onViewAccount={onViewAccount} onLogout={onLogout} />
        <NavMenu entries={navMain} />
      </SidebarHeader>
      <SidebarContent />
      <SidebarFooter>
        {jobs(state === "collapsed")}
        <UpdateButton />
        <NavMenu entries={footer} />
        <ToggleButton />
      </SidebarFooter>
    </Sidebar>
  );
}
