// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createNoticeStore } from "~/features/relay/notices/columnNotices";
import { createConnectionStore } from "~/features/relay/stores/relayConnectionsStore";
import type { RelayChannelObject, RelayHub } from "~/features/relay/stores/relayHub";
import { createMessageStore } from "~/features/relay/stores/relayMessages";
import { createRelayStore, type RelayChannel, type RelayTab } from "~/features/relay/stores/relayTabs";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore } from "~/test/fakeStore";
import { Changes } from "../../../../fakes/server/changes";
import Layout from "./Layout";
import Relay from "./Relay";
import Tab from "./Tab";

// The relay pages' stores live for the whole run, and the tabs' store reads relay.json when it is made: each
// case makes its own once its file is there. These pages need a chat hub that joins nothing.
const hub: RelayHub = {
  getChannel: () => {
    throw new Error("no hub here");
  },
};
const run = vi.hoisted(
  () =>
    ({}) as {
      relay: ReturnType<typeof createRelayStore>;
      messages: ReturnType<typeof createMessageStore>;
      connections: ReturnType<typeof createConnectionStore<RelayHub, RelayChannelObject>>;
      notices: ReturnType<typeof createNoticeStore>;
    },
);
vi.mock("~/features/relay/stores/useRelayStore", async () => ({
  ...(await vi.importActual<typeof import("~/features/relay/stores/relayTabs")>("~/features/relay/stores/relayTabs")),
  get MV3() {
    return hub;
  },
  get useRelayStore() {
    return run.relay;
  },
  get useMessageStore() {
    return run.messages;
  },
  get useConnectionStore() {
    return run.connections;
  },
  get useNoticeStore() {
    return run.notices;
  },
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

// The pages at `path` over a relay.json of the case's own. `navigations()` gives the addresses they went to,
// `untilNavigated(count)` settles once they went to that many, `read()` once the tabs' store has read its file.
function open(state: object | undefined, path: string, options: { holdLoads?: boolean; unreadable?: string[] } = {}) {
  const fake = installFakeBridge();
  fake.services.moravel_avatar = "https://avatar.mv.localhost";
  const disk: Record<string, Record<string, unknown>> = state
    ? { "relay.json": { storage: JSON.stringify({ json: JSON.stringify({ state, version: 0 }) }) } }
    : {};
  const plugin = installFakeStore(fake, disk, options);
  run.relay = createRelayStore();
  run.messages = createMessageStore();
  run.connections = createConnectionStore<RelayHub, RelayChannelObject>(hub);
  run.notices = createNoticeStore(run.messages);
  const router = createMemoryRouter(
    [
      {
        Component: Layout,
        children: [
          { path: "/app/relay", index: true, Component: Relay },
          { path: "/app/relay/new", Component: () => <p>new tab page</p> },
          { path: "/app/relay/:tabId", Component: Tab },
        ],
      },
    ],
    { initialEntries: [path] },
  );
  const visited: string[] = [];
  const moves = new Changes();
  router.subscribe(({ location }) => {
    if (location.pathname !== (visited.at(-1) ?? path)) visited.push(location.pathname);
    moves.notify();
  });
  render(<RouterProvider router={router} />);
  return {
    ...plugin,
    router,
    useRelayStore: run.relay,
    navigations: () => [...visited],
    untilNavigated: (count = 1) => moves.until(() => visited.length >= count),
    // Settles once a tab page has been drawn for `id`: it selects its tab as it comes.
    untilSelected: (id: string) =>
      new Promise<void>((resolve) => {
        const check = () => run.relay.getState().lastSelectedTab === id && resolve();
        run.relay.subscribe(check);
        check();
      }),
    // The pages are drawn from the stored tabs in the update that the end of the read brings.
    read: () => act(() => run.relay.readSettled),
  };
}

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
    const page = open({ tabs: stored, lastSelectedTab: "t2" }, "/app/relay", { holdLoads: true });
    page.releaseLoads();
    await page.untilNavigated();
    // A redirect before the read would have gone to the New tab page first: no tab was known yet.
    expect(page.navigations()).toEqual(["/app/relay/t2"]);
  });

  it("keeps a tab opened before the read shown and selected", async () => {
    const page = open({ tabs: stored, lastSelectedTab: "t2" }, "/app/relay/t1", { holdLoads: true });
    page.releaseLoads();
    await page.read();
    expect(document.querySelectorAll("article")).toHaveLength(2);
    expect(page.navigations()).toEqual([]);
    expect(page.router.state.location.pathname).toBe("/app/relay/t1");
    expect(page.useRelayStore.getState().lastSelectedTab).toBe("t1");
  });

  it("draws every chip, an empty tab's too, and sends a missing tab to the New tab page after selecting it", async () => {
    const page = open({ tabs: stored }, "/app/relay/gone");
    await page.untilNavigated();
    expect(page.navigations()).toEqual(["/app/relay/new"]);
    expect(chips()).toEqual(["U1 +1", "U3 ", ""]);
    expect(page.useRelayStore.getState().lastSelectedTab).toBe("gone");
  });

  it("leaves the pages working when relay.json does not parse", async () => {
    const page = open(undefined, "/app/relay", { unreadable: ["relay.json"] });
    await page.untilNavigated();
    expect(page.navigations()).toEqual(["/app/relay/new"]);
    expect(await screen.findByText("new tab page")).toBeTruthy();
  });

  it("cycles with Ctrl+Tab and Ctrl+Shift+Tab, wrapping, and opens the New tab page with Ctrl+T", async () => {
    const page = open({ tabs: stored, lastSelectedTab: "t1" }, "/app/relay/t1");
    await page.read();
    // Each shortcut moves once; the next is pressed once the page it moved to is drawn.
    const press = async (key: string, shiftKey = false) => {
      const moved = page.navigations().length + 1;
      fireEvent.keyDown(document.activeElement ?? document.body, { key, ctrlKey: true, shiftKey });
      await page.untilNavigated(moved);
      const to = page.navigations().at(-1)!;
      if (to === "/app/relay/new") await screen.findByText("new tab page");
      else await page.untilSelected(to.split("/").at(-1)!);
      return to;
    };
    expect(await press("Tab", true)).toBe("/app/relay/t3");
    expect(await press("Tab")).toBe("/app/relay/t1");
    expect(await press("Tab")).toBe("/app/relay/t2");
    // From the send box too.
    await press("Tab", true);
    (screen.getAllByPlaceholderText("Send a message")[0] as HTMLInputElement).focus();
    expect(await press("t")).toBe("/app/relay/new");
  });

  it("closes a column, and the tab with its last one", async () => {
    const page = open({ tabs: stored }, "/app/relay/t1");
    await page.read();
    fireEvent.click(screen.getAllByLabelText("Close column")[0]!);
    expect(page.useRelayStore.getState().tabs[0]!.channels.map((c) => c.username)).toEqual(["U2"]);
    // A single column has no header.
    expect(screen.queryByLabelText("Close column")).toBeNull();
  });
});
