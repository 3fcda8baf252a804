import { Outlet } from "react-router";
import { useRelayConnections } from "~/hooks/useRelayConnections";

export default function Layout() {
  useRelayConnections();
  return <Outlet />;
}
