import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { healthQuery } from "~/routes/splash/checkHealth";
import { StageSpinner } from "~/routes/splash/StageSpinner";

// Waits for a healthy API. The query stays pending while it retries without end, so the text follows its
// failure count.
export default function SystemHealth() {
  const navigate = useNavigate();
  const { data, failureCount } = useQuery(healthQuery);
  useEffect(() => {
    if (data === true) navigate("/splash/update");
  }, [data, navigate]);
  return (
    <>
      <h1>{failureCount > 0 ? "Health check failed... retrying" : "Checking system health"}</h1>
      <StageSpinner />
    </>
  );
}
