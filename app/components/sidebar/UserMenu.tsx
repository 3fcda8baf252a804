import { Avatar, AvatarFallback, AvatarImage } from "~/components/ui/avatar";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuGroup,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "~/components/ui/dropdown-menu";
import { Icon } from "~/components/ui/icon";
import { logOut } from "~/components/ui/icons";
import { SidebarMenu, SidebarMenuButton, SidebarMenuItem, useSidebar } from "~/components/ui/sidebar";
import { path } from "~/lib/net/address";
import { imageAddress } from "~/lib/net/imageAddress";
import { nonEmpty } from "~/lib/net/nonEmpty";

// What the menu shows of the signed-in user's record.
export interface MenuUser {
  Slug?: string;
  Accounts?: { Username?: string }[];
}

// What the sidebar hands its user menu.
export interface UserMenuProps {
  user?: MenuUser;
  onViewAccount: () => void;
  onLogout: () => void;
}

function UserAvatar({ user, size }: { user?: MenuUser; size: string }) {
  const name = user?.Accounts?.[0]?.Username ?? "";
  const src = imageAddress("moravel_avatar", () => path`/${nonEmpty(user?.Slug)}`);
  return (
    <Avatar className={`${size} rounded-lg`}>
      {src && <AvatarImage src={src} alt={name} />}
      <AvatarFallback className="rounded-lg">CN</AvatarFallback>
    </Avatar>
  );
}

export function UserMenu({ user, onViewAccount, onLogout }: UserMenuProps) {
  const { isMobile } = useSidebar();
  const name = user?.Accounts?.[0]?.Username ?? "";
  return (
    <SidebarMenu>
      <SidebarMenuItem>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <SidebarMenuButton size="lg" className="data-[state=open]:bg-foreground/10">
              <UserAvatar user={user} size="h-8 w-8" />
              <span className="truncate font-semibold">{name}</span>
            </SidebarMenuButton>
          </DropdownMenuTrigger>
          <DropdownMenuContent
            side={isMobile ? "bottom" : "right"}
            align="end"
            sideOffset={4}
            alignOffset={4}
            className="w-[--radix-dropdown-menu-trigger-width] min-w-56 rounded-lg bg-popover/80 backdrop-blur-md"
          >
            <DropdownMenuLabel className="p-0 font-normal">
              <DropdownMenuItem className="flex items-center gap-2 px-1 py-1.5" onSelect={onViewAccount}>
                <UserAvatar user={user} size="h-10 w-10" />
                <div className="grid flex-1 text-left text-sm leading-tight">
                  <span className="truncate font-semibold">{name}</span>
                  <span className="truncate text-xs text-muted-foreground">View account</span>
                </div>
              </DropdownMenuItem>
            </DropdownMenuLabel>
            <DropdownMenuSeparator />
            <DropdownMenuGroup>
              <DropdownMenuItem className="gap-2 text-destructive" onSelect={onLogout}>
                <Icon path={logOut} size={16} />
                Log out
              </DropdownMenuItem>
            </DropdownMenuGroup>
          </DropdownMenuContent>
        </DropdownMenu>
      </SidebarMenuItem>
    </SidebarMenu>
  );
}
