import { address } from "./address";
import { type ServiceName, serviceAddress } from "./services";

// The address of an image of one of the image services, or undefined: pictures come only over https, and
// a value that would make an empty, "." or ".." path step is never placed (nothing is requested).
export function imageAddress(service: ServiceName, build: () => string): string | undefined {
  try {
    const built = address(serviceAddress(service), build());
    return new URL(built).protocol === "https:" ? built : undefined;
  } catch {
    return undefined;
  }
}
