// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { installBridge } from "~/lib/shell/bridge";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import Clips from "./Clips";
import Layout from "./Layout";
import Vods from "./Vods";

const account = vi.hoisted(() => ({
  current: undefined as { Provider: string; Username: string; Slug: string } | undefined,
}));
vi.mock("~/lib/auth/user", () => ({
  useUserAccount: () => ({ isLoading: false, isSuccess: true, account: account.current }),
}));

const KICK = "https://kick.example";
const vods = [
  {
    id: 1,
    session_title: "First <b>stream</b>",
    created_at: "2026-12-01 20:00:00",
    source: "https://s.example/1/master.m3u8",
    duration: 3_600_000,
    thumbnail: { src: "https://img.example/1.jpg" },
  },
  {
    id: 2,
    session_title: "Second",
    created_at: "2026-12-02 20:00:00",
    source: "https://s.example/2/master.m3u8",
    duration: 60_000,
    thumbnail: { src: "http://img.example/2.jpg" },
  },
];
const clips = {
  clips: [
    {
      id: "c1",
      title: "A clip",
      creator: { username: "friend" },
      clip_url: "https://c.example/c1/playlist.m3u8",
      duration: 30,
      thumbnail_url: "https://img.example/c1.jpg",
    },
  ],
};

let answers: Record<string, unknown>;
let fetched: string[];
// The headers of each request, checked after each test: an expect inside the stub would fail only its fetch.
let headers: unknown[];
let fake: FakeBridge;

function open(path: string) {
  const router = createMemoryRouter(
    [
      {
        Component: Layout,
        children: [
          { path: "/app/videos", Component: Vods },
          { path: "/app/videos/clips", Component: Clips },
        ],
      },
    ],
    { initialEntries: [path] },
  );
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return client;
}
const listButtons = () => screen.getAllByRole("button", { name: "Download" });

beforeEach(() => {
  account.current = { Provider: "kick", Username: "Me", Slug: "me" };
  answers = { "/api/v2/channels/me/videos": vods, "/api/v2/channels/me/clips": clips };
  fetched = [];
  headers = [];
  vi.stubGlobal("fetch", async (url: string, init?: RequestInit) => {
    fetched.push(url);
    headers.push(init?.headers);
    const body = answers[new URL(url).pathname];
    return new Response(typeof body === "string" ? body : JSON.stringify(body ?? null));
  });
  fake = installFakeBridge()
    .on("check_ffmpeg", () => ({ is_available: true, version: "latest" }))
    .on("get_m3u8_playlists", () => [
      { bandwidth: 6_000_000, resolution: "1920x1080", url: "https://s.example/1/1080.m3u8" },
    ])
    .on("plugin:dialog|save", () => "/home/u/clip.mp4");
  (fake.services as Record<string, string>).kick_api = KICK;
});
afterEach(() => {
  expect(headers.filter((sent) => sent !== undefined)).toEqual([]);
  cleanup();
  vi.unstubAllGlobals();
  installBridge(undefined);
  useQueueStore.setState({ jobs: [] });
});

describe("Videos pages", () => {
  it("list the user's broadcasts in order, and open the dialog with a broadcast's address and length", async () => {
    open("/app/videos");
    expect(await screen.findByText("First <b>stream</b>")).toBeTruthy();
    expect(fetched).toEqual([`${KICK}/api/v2/channels/me/videos`]);
    expect(screen.getAllByText(/^2026-12-0\d 20:00:00$/).map((node) => node.textContent)).toEqual([
      "2026-12-01 20:00:00",
      "2026-12-02 20:00:00",
    ]);
    expect(screen.getAllByRole("img").map((img) => img.getAttribute("src"))).toEqual(["https://img.example/1.jpg"]);

    fireEvent.click(listButtons()[0]!);
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Select quality you would like to download.")).toBeTruthy();
    fireEvent.keyDown(await within(dialog).findByRole("combobox"), { key: "Enter" });
    // 6 Mbit/s over the broadcast's 3,600,000 ms: the length went through in milliseconds.
    expect(await screen.findByRole("option", { name: "1920x1080 (6.0Mbps, ~2.5GB)" })).toBeTruthy();
    expect(fake.calls.find((call) => call.cmd === "get_m3u8_playlists")!.args).toEqual({ m3u8Url: vods[0]!.source });
  });

  it("list clips with their creator and download a clip's own address with its duration unchanged", async () => {
    open("/app/videos/clips");
    expect(await screen.findByText("friend")).toBeTruthy();
    fireEvent.click(listButtons()[0]!);
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Click download to download the clip.")).toBeTruthy();
    const start = await within(dialog).findByRole("button", { name: "Download" });
    await waitFor(() => expect((start as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(start);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(useQueueStore.getState().jobs[0]!.payload).toEqual({
      url: clips.clips[0]!.clip_url,
      title: "A clip",
      duration: 30,
      selectedQuality: clips.clips[0]!.clip_url,
      savePath: "/home/u/clip.mp4",
    });
  });

  it("ask nothing and show no empty text without a Kick account", async () => {
    account.current = undefined;
    const client = open("/app/videos");
    // The page's list query exists once the page has decided about it; it stays idle without a slug.
    const query = await waitFor(() => {
      const found = client.getQueryCache().find({ queryKey: ["vods", ""] });
      expect(found).toBeDefined();
      return found!;
    });
    expect(query.observers.length).toBeGreaterThan(0);
    expect(query.state.fetchStatus).toBe("idle");
    expect(fetched).toEqual([]);
    expect(screen.queryByText("You have no vods")).toBeNull();
  });

  it.each([
    ["/app/videos", "/api/v2/channels/me/videos", [], "You have no vods"],
    ["/app/videos/clips", "/api/v2/channels/me/clips", { clips: [] }, "You have no clips"],
  ])("on %s show the empty text only for an empty list", async (path, list, empty, text) => {
    answers[list] = empty;
    open(path);
    expect(await screen.findByText(text)).toBeTruthy();
    cleanup();
    for (const other of ["not json", { clips: "none" }, { data: [] }]) {
      answers[list] = other;
      fetched = [];
      const client = open(path);
      // The list's query settled on the answer: what the page shows of it is drawn.
      await waitFor(() => {
        expect(fetched).toHaveLength(1);
        expect(client.isFetching()).toBe(0);
      });
      expect(screen.queryByText(text)).toBeNull();
      expect(screen.queryAllByRole("button", { name: "Download" })).toEqual([]);
      cleanup();
    }
  });

  it.each([
    ["/app/videos", "Vods"],
    ["/app/videos/clips", "Clips"],
  ])("mark only the current page's switch on %s", (path, current) => {
    open(path);
    const links = screen.getAllByRole("link");
    expect(links.map((link) => [link.textContent, link.getAttribute("aria-current")])).toEqual(
      ["Vods", "Clips"].map((title) => [title, title === current ? "page" : null]),
    );
  });
});
