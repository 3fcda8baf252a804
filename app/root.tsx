import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { Links, Meta, Outlet, Scripts } from "react-router";
import type { Route } from "./+types/root";
import stylesheet from "./app.css?url";
import { ErrorScreen } from "./components/ErrorScreen";
import { TitleBar } from "./components/TitleBar";
import { useAppearance } from "./hooks/useAppearance";
import { useNoContextMenu } from "./hooks/useNoContextMenu";
import { useThemeShortcut } from "./hooks/useThemeShortcut";

export const links: Route.LinksFunction = () => [{ rel: "stylesheet", href: stylesheet }];

// One cache for the whole run with the library's defaults; the error screen keeps it.
const queryClient = new QueryClient();

export function Layout({ children }: { children: ReactNode }) {
  const { theme, transparency } = useAppearance();
  useThemeShortcut();
  useNoContextMenu();
  return (
    <html lang="en" className={theme === "dark" ? "dark" : undefined}>
      <head>
        <meta charSet="utf-8" />
        <meta name="viewport" content="width=device-width, initial-scale=1" />
        <Meta />
        <Links />
      </head>
      {/* Transparent over the native backdrop unless the user asked for none. */}
      <body className={transparency === "none" ? "bg-background" : ""}>
        <QueryClientProvider client={queryClient}>
          <div className="flex h-full flex-col">
            <TitleBar />
            <div className="flex min-h-0 flex-1 flex-col">{children}</div>
          </div>
        </QueryClientProvider>
        <Scripts />
      </body>
    </html>
  );
}

export default function Root() {
  return <Outlet />;
}

export function ErrorBoundary() {
  return <ErrorScreen />;
}
