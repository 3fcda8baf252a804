import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { Progress } from "~/components/ui/progress";
import { checkForUpdate, installUpdate } from "~/lib/update/updates";
import { StageSpinner } from "~/routes/splash/StageSpinner";
import { useSettingsStore } from "~/stores/useSettingsStore";

// Installs an available update once per visit (never again while shown, also not after a failure); any
// other outcome goes on to the sign-in stage. A successful install ends in the restart.
export default function UpdateCheck() {
  const navigate = useNavigate();
  const [checking, setChecking] = useState(true);
  const [downloading, setDownloading] = useState(false);
  const [progress, setProgress] = useState(0);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void (async () => {
      let update;
      try {
        // Asked before the settings file's read has ended, a stored "nightly" would lose to the built-in
        // "stable".
        await useSettingsStore.readSettled;
        update = await checkForUpdate(useSettingsStore.getState().updates.value);
      } catch (error) {
        console.error(error);
        setChecking(false);
        navigate("/splash/auth");
        return;
      }
      setChecking(false);
      if (!update) {
        navigate("/splash/auth");
        return;
      }
      setDownloading(true);
      try {
        await installUpdate(update, setProgress);
      } catch (error) {
        console.error("Download failed:", error);
        setDownloading(false);
        setProgress(0);
        navigate("/splash/auth");
      }
    })();
  }, [navigate]);

  if (checking)
    return (
      <>
        <h1>Checking for updates</h1>
        <StageSpinner />
      </>
    );
  if (downloading)
    return (
      <>
        <h1>Downloading Update...</h1>
        <Progress value={progress} className="h-1 w-full bg-black" />
      </>
    );
  return null;
}
