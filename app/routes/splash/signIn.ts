import type { QueryClient } from "@tanstack/react-query";
import { TokenStore } from "~/lib/auth/TokenStore";
import { refreshUser } from "~/lib/auth/user";
import { address, path } from "~/lib/net/address";
import { serviceAddress } from "~/lib/net/services";
import { listen, type UnlistenFn } from "~/lib/shell/event";
import { fetch } from "~/lib/shell/http";
import { open } from "~/lib/shell/shell";

// Error texts here never quote the link or the answer: they hold the code or the token.

// Exchanges the code of a sign-in link ("moravel://signin/CODE/...": the first path segment) for the token,
// sent without a token; the answer's status is not looked at, only its `token`.
async function exchange(code: string, client: QueryClient): Promise<void> {
  const form = new FormData();
  form.append("verificationCode", code);
  const response = await fetch(address(serviceAddress("moravel_api"), path`/api/v2/app/auth/validate`), {
    method: "POST",
    body: form,
  });
  let answer: unknown;
  try {
    answer = await response.json();
  } catch {
    throw new Error("the sign-in answer is not JSON");
  }
  const token = (answer as { token?: unknown } | null)?.token;
  if (typeof token !== "string" || token === "") throw new Error("the sign-in answer holds no token");
  await TokenStore.set(token);
  await refreshUser(client);
}

// The URLs of one deep-link event in order; links to other hosts are skipped, and the first failure ends
// the event.
async function handleLinks(payload: unknown, client: QueryClient): Promise<void> {
  if (!Array.isArray(payload)) throw new Error("the deep link is not a list of URLs");
  for (const entry of payload) {
    if (typeof entry !== "string" || !URL.canParse(entry))
      throw new Error("the deep link holds an entry that is no URL");
    const url = new URL(entry);
    if (url.host !== "signin") continue;
    await exchange(url.pathname.split("/")[1] ?? "", client);
  }
}

// The sign-in button: the website's sign-in page in the browser, then one listener for the next deep link,
// removed before that link is handled. Each press adds a listener of its own.
export async function signIn(client: QueryClient): Promise<void> {
  const failed = (error: unknown) => console.error("Sign in failed:", error);
  try {
    await open(address(serviceAddress("moravel_website"), path`/sign-in/app`));
    let fired = false;
    // A link can come before the registration's answer, while there is nothing to remove yet: the
    // listener is then removed as soon as the answer is there.
    let remove: UnlistenFn | undefined;
    const unlisten = await listen<unknown>("deep-link://new-url", (event) => {
      if (fired) return;
      fired = true;
      remove?.();
      handleLinks(event.payload, client).catch(failed);
    });
    if (fired) unlisten();
    else remove = unlisten;
  } catch (error) {
    failed(error);
  }
}
