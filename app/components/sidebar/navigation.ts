import * as icons from "~/components/ui/icons";

export interface NavEntry {
  title: string;
  url: string;
  icon: string;
  // Active only on the route itself, not below it.
  end: boolean;
}

export const navMain: NavEntry[] = [
  { title: "Home", url: "/app", icon: icons.home, end: true },
  { title: "Relay", url: "/app/relay", icon: icons.relay, end: false },
  { title: "Music", url: "/app/music", icon: icons.music, end: false },
  { title: "Videos", url: "/app/videos", icon: icons.video, end: false },
];

export const footer: NavEntry[] = [{ title: "Settings", url: "/app/settings", icon: icons.settings, end: false }];
