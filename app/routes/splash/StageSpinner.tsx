import { Spinner } from "~/components/ui/spinner";

// The boot stages' spinner: the brand arc on a black ring.
export function StageSpinner() {
  return <Spinner className="fill-brand text-black dark:text-black" />;
}
