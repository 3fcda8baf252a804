import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { Button } from "~/components/ui/button";
import { TokenStore } from "~/lib/auth/TokenStore";
import { useUser } from "~/lib/auth/user";
import { signIn } from "./signIn";
import { StageSpinner } from "./StageSpinner";

// The sign-in stage: a stored token whose user the API knows goes on to the signed-in pages; otherwise the
// button signs in through the browser. The check runs again whenever the user query changes, so the
// refresh after a sign-in moves the stage on.
export default function Auth() {
  const navigate = useNavigate();
  const client = useQueryClient();
  const { data: user, isLoading, isSuccess } = useUser();
  const [checking, setChecking] = useState(true);

  useEffect(() => {
    let current = true;
    void (async () => {
      try {
        const token = await TokenStore.get();
        if (!current) return;
        if (!token) setChecking(false);
        else if (isSuccess && user) navigate("/app");
        else if (!isLoading) setChecking(false);
      } catch (error) {
        console.error("Auth check failed:", error);
        if (current) setChecking(false);
      }
    })();
    return () => {
      current = false;
    };
  }, [user, isLoading, isSuccess, navigate]);

  if (isLoading || checking)
    return (
      <>
        <h1>Checking authentication...</h1>
        <StageSpinner />
      </>
    );
  return (
    <div className="dark">
      <Button className="gap-2" onClick={() => void signIn(client)}>
        <img src="/moravel-logo.svg" alt="App Logo" className="pointer-events-none h-5" />
        Sign in with Moravel
      </Button>
    </div>
  );
}
