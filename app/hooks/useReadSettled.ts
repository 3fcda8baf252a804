import { useEffect, useState } from "react";
import type { ReadSignal } from "~/stores/StoreFileStorage";

// Whether a persisted store's read has ended (read or failed): decisions on its state wait for this.
export function useReadSettled(store: ReadSignal): boolean {
  const [settled, setSettled] = useState(store.hasReadSettled());
  useEffect(() => {
    let live = true;
    void store.readSettled.then(() => live && setSettled(true));
    return () => {
      live = false;
    };
  }, [store]);
  return settled;
}
