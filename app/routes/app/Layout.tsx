import { Outlet } from "react-router";
// Starts the chat hub at the first entry into the signed-in pages.
import "~/stores/useRelayStore";

export default function Layout() {
  return <Outlet />;
}
