import { Outlet } from "react-router";
// Also starts the chat hub, at the first entry into the signed-in pages.
import { useRelayConnections } from "~/hooks/useRelayConnections";

export default function Layout() {
  useRelayConnections();
  return <Outlet />;
}
