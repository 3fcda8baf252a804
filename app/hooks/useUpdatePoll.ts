import { useEffect } from "react";
import { checkForUpdate } from "~/lib/update/updates";
import { useSettingsStore } from "~/stores/useSettingsStore";
import { useUpdateStore } from "~/stores/useUpdateStore";

const POLL_MS = 300_000;

// Asks the updater on the channel given; an update found replaces a pending one, none keeps it, and a
// failed check is ignored until the next.
async function checkChannel(channel: string) {
  try {
    const update = await checkForUpdate(channel);
    if (update) useUpdateStore.getState().setUpdate(update);
  } catch {
    // The next tick or channel change checks again.
  }
}

// A check at mount, at every change of the update channel, and every five minutes on the timer started at
// mount (a channel change does not move its phase; each tick reads the channel then).
export function useUpdatePoll() {
  const channel = useSettingsStore((state) => state.updates.value);
  useEffect(() => {
    void checkChannel(channel);
  }, [channel]);
  useEffect(() => {
    const timer = setInterval(() => void checkChannel(useSettingsStore.getState().updates.value), POLL_MS);
    return () => clearInterval(timer);
  }, []);
}
