// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RelayChannel, RelayTab } from "~/features/relay/stores/useRelayStore";

// The stores' module makes the chat hub when it loads; these pages only need one that joins nothing.
vi.mock("~/features/relay/hub/chatHubConfig", () => ({ chatHubConfig: () => ({}) }));
vi.mock("~/features/relay/hub/ChatHub", () => ({
  createChatHub: () => ({
    getChannel: () => {
      throw new Error("no hub here");
    },
  }),
}));

const channel = (id: number, platform: "kick" | "twitch" = "kick"): RelayChannel => ({
  channelId: id,
  chatRoomId: id,
  userId: id,
  slug: `s${id}`,
  platform,
  username: `U${id}`,
});
const stored: RelayTab[] = [
  { id: "t1", channels: [channel(1), channel(2)] },
  { id: "t2", channels: [channel(3, "twitch")] },
  { id: "t3", channels: [] },
];

// Fresh store instances per test, reading a relay.json of the test's own.
async function load(state: object | undefined, options: { holdLoads?: boolean; unreadable?: string[] } = {}) {
  vi.resetModules();
  const { installFakeBridge } = await import("~/test/fake");
  const { installFakeStore } = await import("~/test/fakeStore");
  const fake = installFakeBridge();
  fake.services.moravel_avatar = "https://avatar.mv.localhost";
  const disk: Record<string, Record<string, unknown>> = state
    ? { "relay.json": { storage: JSON.stringify({ json: JSON.stringify({ state, version: 0 }) }) } }
    : {};
  const plugin = installFakeStore(fake, disk, options);
  const stores = await import("~/features/relay/stores/useRelayStore");
  const routes = {
    Layout: (await import("./Layout")).default,
    Relay: (await import("./Relay")).default,
    Tab: (await import("./Tab")).default,
  };
  return { ...plugin, ...stores, routes };
}

function open(routes: Awaited<ReturnType<typeof load>>["routes"], path: string) {
  const router = createMemoryRouter(
    [
      {
        Component: routes.Layout,
        children: [
          { path: "/app/relay", index: true, Component: routes.Relay },
          { path: "/app/relay/new", Component: () => <p>new tab page</p> },
          { path: "/app/relay/:tabId", Component: routes.Tab },
        ],
      },
    ],
    { initialEntries: [path] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const chips = () => [...document.querySelectorAll("[data-tab-id]")].map((chip) => chip.textContent);

beforeEach(() => {
  window.matchMedia ??= ((query: string) => ({
    matches: true,
    media: query,
    addEventListener() {},
    removeEventListener() {},
  })) as never;
});
afterEach(cleanup);

describe("relay layout", () => {
  it("redirects only after relay.json is read, to the stored selection", async () => {
    const { routes, releaseLoads } = await load({ tabs: stored, lastSelectedTab: "t2" }, { holdLoads: true });
    const router = open(routes, "/app/relay");
    await settle();
    expect(router.state.location.pathname).toBe("/app/relay");
    releaseLoads();
    await settle();
    expect(router.state.location.pathname).toBe("/app/relay/t2");
  });

  it("keeps a tab opened before the read shown and selected", async () => {
    const { routes, releaseLoads, useRelayStore } = await load(
      { tabs: stored, lastSelectedTab: "t2" },
      { holdLoads: true },
    );
    const router = open(routes, "/app/relay/t1");
    await settle();
    releaseLoads();
    await settle();
    expect(router.state.location.pathname).toBe("/app/relay/t1");
    expect(useRelayStore.getState().lastSelectedTab).toBe("t1");
    expect(document.querySelectorAll("article")).toHaveLength(2);
  });

  it("draws every chip, an empty tab's too, and sends a missing tab to the New tab page after selecting it", async () => {
    const { routes, useRelayStore } = await load({ tabs: stored });
    const router = open(routes, "/app/relay/gone");
    await settle();
    expect(chips()).toEqual(["U1 +1", "U3 ", ""]);
    expect(useRelayStore.getState().lastSelectedTab).toBe("gone");
    expect(router.state.location.pathname).toBe("/app/relay/new");
  });

  it("leaves the pages working when relay.json does not parse", async () => {
    const { routes } = await load(undefined, { unreadable: ["relay.json"] });
    const router = open(routes, "/app/relay");
    await settle();
    expect(router.state.location.pathname).toBe("/app/relay/new");
    expect(screen.getByText("new tab page")).toBeTruthy();
  });

  it("cycles with Ctrl+Tab and Ctrl+Shift+Tab, wrapping, and opens the New tab page with Ctrl+T", async () => {
    const { routes, useRelayStore } = await load({ tabs: stored, lastSelectedTab: "t1" });
    const router = open(routes, "/app/relay/t1");
    await settle();
    const press = async (key: string, shiftKey = false) => {
      fireEvent.keyDown(document.activeElement ?? document.body, { key, ctrlKey: true, shiftKey });
      await settle();
      return router.state.location.pathname;
    };
    expect(await press("Tab", true)).toBe("/app/relay/t3");
    expect(useRelayStore.getState().lastSelectedTab).toBe("t3");
    expect(await press("Tab")).toBe("/app/relay/t1");
    expect(await press("Tab")).toBe("/app/relay/t2");
    // From the send box too.
    await press("Tab", true);
    (screen.getAllByPlaceholderText("Send a message")[0] as HTMLInputElement).focus();
    expect(await press("t")).toBe("/app/relay/new");
  });

  it("closes a column, and the tab with its last one", async () => {
    const { routes, useRelayStore } = await load({ tabs: stored });
    open(routes, "/app/relay/t1");
    await settle();
    fireEvent.click(screen.getAllByLabelText("Close column")[0]!);
    await settle();
    expect(useRelayStore.getState().tabs[0]!.channels.map((c) => c.username)).toEqual(["U2"]);
    // A single column has no header.
    expect(screen.queryByLabelText("Close column")).toBeNull();
  });
});
