import { useQueryClient } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { QuickLink } from "~/components/home/QuickLink";
import { Icon } from "~/components/ui/icon";
import * as icons from "~/components/ui/icons";
import { musicHistoryLink } from "~/features/music/components/musicHistoryLink";
import { NowPlaying } from "~/features/music/components/NowPlaying";
import { useUser } from "~/lib/auth/user";
import { openInBrowser, profilePage, websitePage } from "~/lib/net/websitePages";

export default function Application() {
  // Subscribed, so a stale record is fetched again when the page mounts or becomes visible.
  useUser();
  const queryClient = useQueryClient();
  const links: { icon: ReactNode; title: string; to: () => string | undefined }[] = [
    { icon: <Icon path={icons.star} size={40} />, title: "Overlays", to: () => websitePage("/overlays") },
    { icon: <Icon path={icons.podium} size={40} />, title: "Leaderboards", to: () => websitePage("/leaderboards") },
    // The id of the record loaded at the moment of the click.
    { icon: <Icon path={icons.music} size={40} />, title: "Music History", to: () => musicHistoryLink(queryClient) },
    { icon: <Icon path={icons.user} size={40} />, title: "Profile", to: profilePage },
  ];
  return (
    <div className="flex flex-col gap-4 p-4">
      <NowPlaying showHistory={false} className="rounded-md" />
      <div className="flex flex-col gap-2">
        <h2>Quick Links</h2>
        <div className="grid grid-cols-2 gap-2">
          {links.map((link) => (
            <QuickLink key={link.title} icon={link.icon} title={link.title} onOpen={() => openInBrowser(link.to())} />
          ))}
        </div>
      </div>
    </div>
  );
}
