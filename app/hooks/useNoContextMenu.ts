import { useEffect } from "react";

// The web view's own menu never opens; pages with a menu of their own open it themselves.
export function useNoContextMenu() {
  useEffect(() => {
    const suppress = (event: MouseEvent) => event.preventDefault();
    window.addEventListener("contextmenu", suppress);
    return () => window.removeEventListener("contextmenu", suppress);
  }, []);
}
