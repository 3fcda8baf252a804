// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider, useParams } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SearchOption } from "~/features/relay/api/searchAnswers";
import { type RelayChannel, useRelayStore } from "~/features/relay/stores/useRelayStore";
import New from "./New";

// The stores' module makes the chat hub when it loads; these pages only need one that joins nothing.
vi.mock("~/features/relay/hub/chatHubConfig", () => ({ chatHubConfig: () => ({}) }));
vi.mock("~/features/relay/hub/ChatHub", () => ({
  createChatHub: () => ({
    getChannel: () => {
      throw new Error("no hub here");
    },
  }),
}));

const lookups: string[] = [];
let searchAnswer: (text: string) => Promise<SearchOption[]>;
vi.mock("~/features/relay/api/channelSearch", () => ({
  streamerSearchQuery: (text: string) => ({
    queryKey: ["add-channel-kick-search", text],
    queryFn: () => (text === "" ? Promise.resolve([]) : searchAnswer(text)),
  }),
  lookupKickChannel: async (name: string) => {
    lookups.push(name);
    return name.startsWith("none") ? null : kick(name);
  },
}));

const kick = (slug: string): RelayChannel => ({
  channelId: slug.length * 1000 + slug.charCodeAt(0),
  chatRoomId: 1,
  userId: 2,
  slug,
  platform: "kick",
  username: slug.toUpperCase(),
});
const option = (slug: string): SearchOption => ({ value: slug, label: slug.toUpperCase() });

function open() {
  const router = createMemoryRouter(
    [
      { path: "/app/relay/new", Component: New },
      { path: "/app/relay/:tabId", Component: () => <p>tab {useParams().tabId}</p> },
    ],
    { initialEntries: ["/app/relay/new"] },
  );
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

const box = () => screen.getByPlaceholderText("Search for a streamer") as HTMLInputElement;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
async function type(text: string) {
  fireEvent.change(box(), { target: { value: text } });
  await settle();
}
async function enter() {
  fireEvent.keyDown(box(), { key: "Enter" });
  await settle();
}
// The option list's box is hidden while the list is closed.
const listOpen = () => !screen.getByRole("listbox", { hidden: true }).closest("[hidden]");
const chosen = () =>
  screen
    .queryAllByRole("button")
    .map((b) => b.textContent)
    .filter((t) => t && !t.startsWith("Add"));

beforeEach(() => {
  lookups.length = 0;
  searchAnswer = async () => [];
  useRelayStore.setState({ tabs: [], lastSelectedTab: undefined });
});
afterEach(cleanup);

describe("New tab page", () => {
  it("looks up the typed text while the search still loads, and when no option matches it", async () => {
    searchAnswer = () => new Promise(() => {});
    open();
    await type("alpha");
    await enter();
    expect(lookups).toEqual(["alpha"]);

    searchAnswer = async () => [option("zzz")];
    await type("beta");
    expect(await screen.findByText("Streamer not in system, press enter to add anyways.")).toBeTruthy();
    await enter();
    expect(lookups).toEqual(["alpha", "beta"]);
    expect(chosen()).toEqual(["ALPHA", "BETA"]);
    expect(box().value).toBe("");
  });

  it("adds the highlighted option by its slug, best match first", async () => {
    searchAnswer = async () => [option("gammaray"), option("gam")];
    open();
    await type("gam");
    await screen.findByText("GAM");
    await enter();
    expect(lookups).toEqual(["gam"]);
    await type("gmr");
    await screen.findByText("GAMMARAY");
    await enter();
    expect(lookups).toEqual(["gam", "gammaray"]);
  });

  it("closes the option list once the page has emptied the search, until the user types again", async () => {
    open();
    await type("delta");
    expect(listOpen()).toBe(true);
    await enter();
    expect(chosen()).toEqual(["DELTA"]);
    expect(listOpen()).toBe(false);
    await type("none-such");
    expect(listOpen()).toBe(true);
    await enter();
    expect(screen.getByText("Kick channel, none-such not found")).toBeTruthy();
    expect(listOpen()).toBe(false);
    await type("e");
    expect(listOpen()).toBe(true);
  });

  it("shows a lookup that finds nothing until the user types again", async () => {
    open();
    await type("none-such");
    await enter();
    expect(screen.getByText("Kick channel, none-such not found")).toBeTruthy();
    await type("n");
    expect(screen.queryByText("Kick channel, none-such not found")).toBeNull();
  });

  it("creates the tab with Enter in the empty box, and does nothing with none chosen", async () => {
    const router = open();
    await enter();
    expect(useRelayStore.getState().tabs).toEqual([]);
    await type("one");
    await enter();
    await type("two");
    await enter();
    await enter();
    const [tab] = useRelayStore.getState().tabs;
    expect(tab!.channels.map((c) => c.slug)).toEqual(["one", "two"]);
    expect(useRelayStore.getState().lastSelectedTab).toBe(tab!.id);
    expect(router.state.location.pathname).toBe(`/app/relay/${tab!.id}`);
  });

  it("opens the existing tab for one channel it holds, by name or slug, and makes none", async () => {
    useRelayStore.setState({
      tabs: [
        { id: "other", channels: [kick("x")] },
        { id: "holder", channels: [kick("y"), { ...kick("q"), slug: "elsewhere", username: "ONE" }] },
      ],
    });
    const router = open();
    await type("one");
    await enter();
    await enter();
    expect(router.state.location.pathname).toBe("/app/relay/holder");
    expect(useRelayStore.getState().tabs).toHaveLength(2);
  });

  it("refuses a channel already chosen, as the option, by name or by what the lookup finds", async () => {
    searchAnswer = async () => [option("gam")];
    open();
    await type("gam");
    await screen.findByText("GAM");
    await enter();
    expect(chosen()).toEqual(["GAM"]);
    // The search shows it as added, and choosing it again asks nothing of Kick.
    await type("ga");
    expect((await screen.findByText("Added")).closest("[cmdk-item]")!.textContent).toBe("GAMAdded");
    await enter();
    expect(screen.getByText("GAM is already added")).toBeTruthy();
    await type("GAM");
    await enter();
    expect(lookups).toEqual(["gam"]);
    // Another name of the same channel: the lookup tells.
    await type("gxx");
    await enter();
    expect(lookups).toEqual(["gam", "gxx"]);
    expect(screen.getByText("GAM is already added")).toBeTruthy();
    expect(chosen()).toEqual(["GAM"]);
  });

  it("refuses a sixth channel and creates a five-channel tab", async () => {
    open();
    for (const name of ["a", "b", "c", "d", "e", "f"]) {
      await type(name);
      await enter();
    }
    expect(lookups).toEqual(["a", "b", "c", "d", "e"]);
    fireEvent.click(screen.getByText("Add Channels"));
    expect(useRelayStore.getState().tabs[0]!.channels).toHaveLength(5);
  });
});
