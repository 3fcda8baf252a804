// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider, useQueryClient } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { RouterProvider, createMemoryRouter, useNavigate } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { logout } from "~/lib/auth/logout";
import { installBridge } from "~/lib/shell/bridge";
import { createSettingsStore } from "~/stores/useSettingsStore";
import { installFakeBridge } from "~/test/fake";
import { installFakeCredentials } from "~/test/fakeCredentials";
import { installFakeStore } from "~/test/fakeStore";
import { type SentRequest, scriptHttp } from "~/test/scriptedApi";
import { Changes } from "../../../fakes/server/changes";
import Auth from "./Auth";
import Layout from "./Layout";
import SystemHealth from "./stages/SystemHealth";
import UpdateCheck from "./stages/UpdateCheck";

// The settings store reads its file when it is made, so it is made once the fake bridge is there.
let settings: ReturnType<typeof createSettingsStore>;
vi.mock("~/stores/useSettingsStore", async (original) => ({
  ...(await original<typeof import("~/stores/useSettingsStore")>()),
  get useSettingsStore() {
    return settings;
  },
}));

// The boot stages in their layout, with a signed-in page whose button logs out, over a fake bridge whose API
// accepts the token "good".
function start() {
  const fake = installFakeBridge()
    .on("plugin:app|version", () => "0.4.2")
    .on("plugin:updater|check", () => null);
  installFakeStore(fake);
  settings = createSettingsStore();
  const credentials = installFakeCredentials(fake, "good");
  const path = (request: SentRequest) => new URL(request.url).pathname;
  const { sent } = scriptHttp(fake, (request) => {
    if (path(request).endsWith("/health")) return { body: '{"db":true,"redis":true}' };
    if (request.headers.get("authorization") !== "Bearer good") return { status: 401 };
    return path(request).endsWith("/logout") ? { status: 200 } : { body: '{"ID":1,"Slug":"s","Accounts":[]}' };
  });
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
  const moves = new Changes();
  router.subscribe(({ location }) => {
    if (location.pathname !== visited.at(-1)) visited.push(location.pathname);
    moves.notify();
  });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  const requests = (suffix: string) => sent.filter((request) => path(request).endsWith(suffix)).length;
  const checks = () => fake.calls.filter((call) => call.cmd === "plugin:updater|check").length;
  return { visited, moves, credentials, requests, checks };
}

afterEach(() => {
  cleanup();
  installBridge(undefined);
});

describe("the boot sequence", () => {
  it("goes through the stages in their frame to the signed-in pages, and after a logout back to the button", async () => {
    const { visited, moves, credentials, requests, checks } = start();
    expect(screen.getByAltText("Sablo Logo")).toBeTruthy();
    expect(screen.getByRole("main").hasAttribute("data-drag-region")).toBe(true);
    await moves.until(() => visited.at(-1) === "/app");
    expect(visited).toEqual(["/splash/update", "/splash/auth", "/app"]);

    const logOut = await screen.findByRole("button", { name: "Log out" });
    await act(async () => fireEvent.click(logOut));
    await screen.findByRole("button", { name: /Sign in with Moravel/ });
    expect(visited.slice(3)).toEqual(["/splash/loader", "/splash/update", "/splash/auth"]);
    // The frame's version is read there, where the stages wait for the user (the way in can pass too fast).
    await screen.findByText("v0.4.2");
    expect(credentials.stored).toBeNull();
    expect(checks()).toBe(2);
    // The cached health result let the stage go on at once; the query fetched again behind it.
    expect(requests("/health")).toBe(2);
  });
});
