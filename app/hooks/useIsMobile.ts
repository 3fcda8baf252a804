import { useEffect, useState } from "react";

const NARROW = "(max-width: 767px)";

// Whether the window is narrower than 768 px; false until evaluated after mount.
export function useIsMobile(): boolean {
  const [isMobile, setIsMobile] = useState(false);
  useEffect(() => {
    const query = window.matchMedia(NARROW);
    const update = () => setIsMobile(window.innerWidth < 768);
    update();
    query.addEventListener("change", update);
    return () => query.removeEventListener("change", update);
  }, []);
  return isMobile;
}
