// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider, useQueryClient } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SentRequest } from "~/test/scriptedApi";
import { installBridge } from "~/lib/shell/bridge";

// The boot stages in their layout, with a signed-in page whose button logs out, over a fake bridge whose API
// accepts the token "good".
async function start() {
  vi.resetModules();
  const { installFakeBridge } = await import("~/test/fake");
  const { installFakeStore } = await import("~/test/fakeStore");
  const { installFakeCredentials } = await import("~/test/fakeCredentials");
  const { scriptHttp } = await import("~/test/scriptedApi");
  const { createMemoryRouter, RouterProvider, useNavigate } = await import("react-router");
  const fake = installFakeBridge()
    .on("plugin:app|version", () => "0.4.2")
    .on("plugin:updater|check", () => null);
  installFakeStore(fake);
  const credentials = installFakeCredentials(fake, "good");
  const path = (request: SentRequest) => new URL(request.url).pathname;
  const { sent } = scriptHttp(fake, (request) => {
    if (path(request).endsWith("/health")) return { body: '{"db":true,"redis":true}' };
    if (request.headers.get("authorization") !== "Bearer good") return { status: 401 };
    return path(request).endsWith("/logout") ? { status: 200 } : { body: '{"ID":1,"Slug":"s","Accounts":[]}' };
  });
  const { logout } = await import("~/lib/auth/logout");
  const { default: Layout } = await import("./Layout");
  const { default: SystemHealth } = await import("./stages/SystemHealth");
  const { default: UpdateCheck } = await import("./stages/UpdateCheck");
  const { default: Auth } = await import("./Auth");
  function SignedIn() {
    const client = useQueryClient();
    const navigate = useNavigate();
    return <button onClick={() => void logout(client, navigate)}>Log out</button>;
  }
  const router = createMemoryRouter(
    [
      {
        element: <Layout />,
        children: [
          { path: "/splash/loader", element: <SystemHealth /> },
          { path: "/splash/update", element: <UpdateCheck /> },
          { path: "/splash/auth", element: <Auth /> },
        ],
      },
      { path: "/app", element: <SignedIn /> },
    ],
    { initialEntries: ["/splash/loader"] },
  );
  const visited: string[] = [];
  router.subscribe(({ location }) => {
    if (location.pathname !== visited.at(-1)) visited.push(location.pathname);
  });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  const requests = (suffix: string) => sent.filter((request) => path(request).endsWith(suffix)).length;
  const checks = () => fake.calls.filter((call) => call.cmd === "plugin:updater|check").length;
  return { visited, credentials, requests, checks };
}

afterEach(() => {
  cleanup();
  installBridge(undefined);
});

describe("the boot sequence", () => {
  it("goes through the stages in their frame to the signed-in pages, and after a logout back to the button", async () => {
    const { visited, credentials, requests, checks } = await start();
    expect(screen.getByAltText("Sablo Logo")).toBeTruthy();
    expect(screen.getByRole("main").hasAttribute("data-drag-region")).toBe(true);
    await vi.waitFor(() => expect(visited.at(-1)).toBe("/app"), { timeout: 10_000 });
    expect(visited).toEqual(["/splash/update", "/splash/auth", "/app"]);

    const logOut = await screen.findByRole("button", { name: "Log out" }, { timeout: 10_000 });
    await act(async () => fireEvent.click(logOut));
    await vi.waitFor(() => expect(screen.queryByRole("button", { name: /Sign in with Moravel/ })).not.toBeNull(), {
      timeout: 10_000,
    });
    expect(visited.slice(3)).toEqual(["/splash/loader", "/splash/update", "/splash/auth"]);
    // The frame's version is read there, where the stages wait for the user (the way in can pass too fast).
    await vi.waitFor(() => expect(screen.getByText("v0.4.2")).toBeTruthy(), { timeout: 10_000 });
    expect(credentials.stored).toBeNull();
    expect(checks()).toBe(2);
    // The cached health result let the stage go on at once; the query fetched again behind it.
    expect(requests("/health")).toBe(2);
  });
});
