import { Link, useMatch } from "react-router";
import { Icon } from "~/components/ui/icon";
import { SidebarMenu, SidebarMenuButton, SidebarMenuItem } from "~/components/ui/sidebar";
import type { NavEntry } from "./navigation";

function NavItem({ entry }: { entry: NavEntry }) {
  const active = useMatch({ path: entry.url, end: entry.end }) !== null;
  return (
    <SidebarMenuItem>
      <SidebarMenuButton asChild isActive={active} tooltip={entry.title}>
        <Link to={entry.url}>
          <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-md bg-foreground/10">
            <Icon path={entry.icon} size={14} />
          </span>
          <span>{entry.title}</span>
        </Link>
      </SidebarMenuButton>
    </SidebarMenuItem>
  );
}

export function NavMenu({ entries }: { entries: NavEntry[] }) {
  return (
    <SidebarMenu>
      {entries.map((entry) => (
        <NavItem key={entry.title} entry={entry} />
      ))}
    </SidebarMenu>
  );
}
