import { open } from "~/lib/shell/shell";
import { address, path } from "./address";
import { serviceAddress } from "./services";

// A page of the Moravel website by its path.
export const websitePage = (builtPath: string) => address(serviceAddress("moravel_website"), builtPath);

export const profilePage = () => websitePage(path`/dashboard/profile`);

// Opens a page in the default browser without waiting for it; a failure shows nothing.
export function openInBrowser(page: string | undefined): void {
  if (page) void open(page).catch(() => {});
}
