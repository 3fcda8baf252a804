// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cropCover } from "~/features/music/lib/cropCover";
import { songApi } from "~/features/music/lib/songApi";
import { createPlayerStore } from "~/features/music/stores/usePlayerStore";
import { useSongStore } from "~/features/music/stores/useSongStore";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore } from "~/test/fakeStore";
import { useMediaUpdates } from "./useMediaUpdates";

vi.mock("~/features/music/lib/songApi", () => ({
  songApi: { updateSongProgress: vi.fn(), reportSong: vi.fn(() => Promise.resolve({ status: "success" })) },
  songHistoryQuery: { queryKey: ["songHistory"] },
}));
vi.mock("~/features/music/lib/cropCover", () => ({ cropCover: vi.fn(async (cover: string) => `cropped:${cover}`) }));
// The player store reads its file once, when it is made: each case makes its own, after its fake file.
let players: ReturnType<typeof createPlayerStore>;
vi.mock("~/features/music/stores/usePlayerStore", async (original) => ({
  ...(await original<typeof import("~/features/music/stores/usePlayerStore")>()),
  get usePlayerStore() {
    return players;
  },
}));

interface Session {
  app: unknown;
  name?: unknown;
  artist?: unknown;
  cover?: unknown;
  duration?: number;
  position?: number;
  isPlaying?: boolean;
}

// One artist for every title unless a case names another: whether two records are the same song must
// depend on both.
const song = (app: string, name: string, position = 0, extra: Partial<Session> = {}): Session => ({
  app,
  artist: "The Band",
  cover: "Q09WRVI=",
  duration: 200,
  isPlaying: true,
  name,
  position,
  ...extra,
});

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));

// A run of the hook over a player-store.json of the case's own. The song store lives in memory for the run:
// it starts again from its first state, and the mocks from their first answers.
async function start(
  options: { stored?: { knownPlayers: string[]; selectedPlayer: string }; holdLoads?: boolean } = {},
) {
  const fake = installFakeBridge();
  const state = options.stored ?? { knownPlayers: [], selectedPlayer: "vlc" };
  const disk = {
    "player-store.json": { "player-store": JSON.stringify({ json: JSON.stringify({ state, version: 0 }) }) },
  };
  const store = installFakeStore(fake, disk, { holdLoads: options.holdLoads });
  players = createPlayerStore();
  useSongStore.setState(useSongStore.getInitialState(), true);
  for (const mock of [songApi.updateSongProgress, songApi.reportSong, cropCover]) vi.mocked(mock).mockReset();
  const client = new QueryClient();
  const invalidate = vi.spyOn(client, "invalidateQueries");
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  const mount = () => renderHook(() => useMediaUpdates(), { wrapper });
  const hook = mount();
  await flush();
  const progress = vi.mocked(songApi.updateSongProgress);
  const reports = vi.mocked(songApi.reportSong);
  vi.mocked(cropCover).mockClear();
  progress.mockClear();
  reports.mockClear();
  return {
    fake,
    store,
    hook,
    mount,
    progress,
    reports,
    crop: vi.mocked(cropCover),
    invalidate,
    players: () => players.getState(),
    song: () => useSongStore.getState().song,
    reported: () => reports.mock.calls.map(([reported]) => reported.title),
    send: async (...sessions: Session[]) => {
      await act(async () => fake.emit("media-update", JSON.stringify(sessions)));
      await flush();
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("media updates", () => {
  it("follows the first record of the selected player and reports a new song once", async () => {
    const media = await start();
    await media.send(song("spotify", "Other"), song("vlc", "First", 5), song("vlc", "Second", 9));
    expect(media.players().knownPlayers).toEqual(["spotify", "vlc"]);
    expect(media.song()).toMatchObject({
      name: "First",
      artist: "The Band",
      cover: "cropped:Q09WRVI=",
      position: 5,
    });
    expect(media.reports.mock.calls).toEqual([
      [{ title: "First", artist: "The Band", cover: "cropped:Q09WRVI=", app: "vlc" }],
    ]);
    expect(media.progress.mock.calls).toEqual([[{ songLength: 200, playHead: 5, paused: false }]]);
    expect(media.invalidate).toHaveBeenCalledWith({ queryKey: ["songHistory"] });
    vi.advanceTimersByTime(1_000);
    await media.send(song("vlc", "First", 6, { isPlaying: false }));
    expect(media.song()).toMatchObject({ name: "First", position: 6, isPlaying: false });
    expect(media.progress).toHaveBeenLastCalledWith({ songLength: 200, playHead: 6, paused: true });
    expect(media.reports).toHaveBeenCalledTimes(1);
    expect(media.crop).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Partial<Session>]>([
    ["no cover", { cover: undefined }],
    ["an empty cover", { cover: "" }],
    ["no artist", { artist: "" }],
    ["a title that is no text", { name: 42 }],
  ])("neither shows nor uploads a record with %s, but knows its player", async (_, change) => {
    const media = await start({ stored: { knownPlayers: [], selectedPlayer: "vlc" } });
    await media.send({ ...song("vlc", "Song"), ...change });
    expect(media.players().knownPlayers).toEqual(["vlc"]);
    expect(media.song().name).toBe("Nothing Playing");
    expect(media.progress).not.toHaveBeenCalled();
    expect(media.reports).not.toHaveBeenCalled();
  });

  it.each([
    ["a payload that is no string", [song("vlc", "A")]],
    ["text that is not JSON", "[{"],
    ["JSON that is no list", JSON.stringify({ app: "vlc" })],
  ])("drops %s", async (_, payload) => {
    const media = await start();
    await act(async () => media.fake.emit("media-update", payload));
    await flush();
    expect(media.players().knownPlayers).toEqual([]);
    expect(media.reports).not.toHaveBeenCalled();
  });

  it("skips a record whose app is no text or empty", async () => {
    const media = await start();
    await media.send(song("", "A"), { ...song("x", "B"), app: 7 }, song("vlc", "C"));
    expect(media.players().knownPlayers).toEqual(["vlc"]);
    expect(media.reported()).toEqual(["C"]);
  });

  it.each([
    { change: "the same title by another artist", player: "vlc", next: { name: "A", artist: "Other" }, isNew: true },
    { change: "another title by the same artist", player: "vlc", next: { name: "B", artist: "Band" }, isNew: true },
    {
      change: "the same title and artist on a newly selected player",
      player: "spotify",
      next: { name: "A", artist: "Band" },
      isNew: false,
    },
  ])("takes $change as a new song: $isNew", async ({ player, next, isNew }) => {
    const media = await start();
    await media.send(song("vlc", "A", 0, { artist: "Band" }));
    await act(async () => media.players().setSelectedPlayer(player));
    await media.send(song(player, next.name, 0, { artist: next.artist }));
    const first = { title: "A", artist: "Band" };
    const seen = media.reports.mock.calls.map(([{ title, artist }]) => ({ title, artist }));
    expect(seen).toEqual(isNew ? [first, { title: next.name, artist: next.artist }] : [first]);
    expect(media.song()).toMatchObject(next);
  });

  it("takes the same song on a newly selected player as the same, and reports A, B, A again", async () => {
    const media = await start({ stored: { knownPlayers: [], selectedPlayer: "vlc" } });
    await media.send(song("vlc", "A", 3));
    await act(async () => media.players().setSelectedPlayer("spotify"));
    await media.send(song("vlc", "A", 4), song("spotify", "A", 80, { isPlaying: false }));
    expect(media.song()).toMatchObject({ position: 80, isPlaying: false });
    expect(media.reported()).toEqual(["A"]);
    await media.send(song("spotify", "B"));
    await media.send(song("spotify", "A"));
    expect(media.reported()).toEqual(["A", "B", "A"]);
  });

  it("counts a record that arrives during the crop as the same song", async () => {
    const media = await start();
    let finishCrop!: (cover: string) => void;
    media.crop.mockImplementationOnce(() => new Promise((resolve) => (finishCrop = resolve)));
    await media.send(song("vlc", "A", 1));
    await media.send(song("vlc", "A", 2));
    expect(media.song()).toMatchObject({ name: "Nothing Playing", position: 2 });
    await act(async () => finishCrop("square"));
    await flush();
    expect(media.song()).toMatchObject({ name: "A", cover: "square", position: 1 });
    expect(media.reports).toHaveBeenCalledTimes(1);
  });

  it("uploads at most once a second, a late report with its own values", async () => {
    const media = await start();
    const at = async (ms: number, position: number) => {
      await act(() => vi.advanceTimersByTimeAsync(ms - Date.now() + start0));
      await media.send(song("vlc", "A", position));
    };
    const start0 = Date.now();
    const uploads: [number, number][] = [];
    media.progress.mockImplementation(async (body) => void uploads.push([Date.now() - start0, body.playHead]));
    await at(0, 0);
    await at(200, 200);
    await at(500, 500);
    await act(() => vi.advanceTimersByTimeAsync(1_000 - (Date.now() - start0)));
    await at(1_100, 1_100);
    await act(() => vi.advanceTimersByTimeAsync(2_000 - (Date.now() - start0)));
    expect(uploads).toEqual([
      [0, 0],
      [1_000, 200],
      [2_000, 1_100],
    ]);
  });

  it("drops a waiting upload at unmount", async () => {
    const media = await start();
    await media.send(song("vlc", "A", 1));
    await media.send(song("vlc", "A", 2));
    media.hook.unmount();
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(media.progress.mock.calls.map(([body]) => body.playHead)).toEqual([1]);
  });

  it("handles the latest event that came before the stored players were read, after the read", async () => {
    const media = await start({ stored: { knownPlayers: ["old"], selectedPlayer: "vlc" }, holdLoads: true });
    await media.send(song("vlc", "Early"), song("new", "x"));
    await media.send(song("vlc", "Latest"), song("new", "x"));
    expect(media.reports).not.toHaveBeenCalled();
    media.store.releaseLoads();
    await flush();
    await flush();
    expect(media.players()).toMatchObject({ knownPlayers: ["old", "vlc", "new"], selectedPlayer: "vlc" });
    expect(media.reported()).toEqual(["Latest"]);
  });

  it("removes a listener whose registration ended after the unmount, so a remount reports once", async () => {
    const media = await start();
    media.hook.unmount();
    const early = media.mount();
    early.unmount();
    media.mount();
    await flush();
    await media.send(song("vlc", "A"));
    expect(media.reported()).toEqual(["A"]);
  });
});
