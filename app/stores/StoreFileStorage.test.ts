import { afterEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore, type StoreFiles } from "~/test/fakeStore";
import { watchWrites } from "~/test/storeWrites";
import { persistedStore } from "./StoreFileStorage";

interface PlayerState {
  knownPlayers: string[];
  selectedPlayer: string | null;
  volume: { level: number; muted: boolean };
  select: (id: string) => void;
}

const createPlayerStore = () =>
  persistedStore<PlayerState>("player-store.json", "player-store", (set) => ({
    knownPlayers: [],
    selectedPlayer: null,
    volume: { level: 5, muted: false },
    select: (id) => set((state) => ({ knownPlayers: [...state.knownPlayers, id], selectedPlayer: id })),
  }));

// Lets every pending bridge call and store step settle.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const envelope = (state: unknown, version: unknown = 0) => JSON.stringify({ json: JSON.stringify({ state, version }) });

function start(disk: StoreFiles = {}, options: Parameters<typeof installFakeStore>[2] = {}) {
  const fake = installFakeBridge();
  const plugin = installFakeStore(fake, disk, options);
  const writes = () => fake.calls.filter((call) => call.cmd === "plugin:store|set" || call.cmd === "plugin:store|save");
  return { fake, ...plugin, writes, ...watchWrites() };
}

afterEach(() => {
  installBridge(undefined);
  vi.restoreAllMocks();
});

describe("persisted store", () => {
  it("writes three layers of JSON with version 0 after every change and reads them back", async () => {
    const { disk, writes, ended } = start();
    const store = createPlayerStore();
    await store.readSettled;

    store.getState().select("spotify");
    store.setState({ selectedPlayer: "spotify" });
    await ended();
    // Two changes, two complete writes (also the one that changed nothing), each a set and then a save; and
    // none before them, at the store's making or its read.
    expect(writes().map((call) => call.cmd)).toEqual([
      "plugin:store|set",
      "plugin:store|save",
      "plugin:store|set",
      "plugin:store|save",
    ]);
    expect(disk["player-store.json"]).toEqual({
      "player-store": String.raw`{"json":"{\"state\":{\"knownPlayers\":[\"spotify\"],\"selectedPlayer\":\"spotify\",\"volume\":{\"level\":5,\"muted\":false}},\"version\":0}"}`,
    });

    const again = createPlayerStore();
    await again.readSettled;
    expect(again.getState()).toMatchObject({ knownPlayers: ["spotify"], selectedPlayer: "spotify" });
  });

  it.each([
    ["an object instead of a string", { json: envelope({ selectedPlayer: "x" }) }],
    ["text that is not JSON", "{json"],
    ["an outer object without json", JSON.stringify({ state: { selectedPlayer: "x" }, version: 0 })],
    ["json that is not a string", JSON.stringify({ json: { state: { selectedPlayer: "x" } } })],
    ["an inner text that is not JSON", JSON.stringify({ json: "{state" })],
    ["an inner null", JSON.stringify({ json: "null" })],
    ["a state that is not an object", envelope("x")],
  ])("keeps the built-in state for %s and overwrites it only at the next change", async (_, stored) => {
    const error = vi.spyOn(console, "error");
    const { disk, writes, ended } = start({ "player-store.json": { "player-store": stored } });
    const store = createPlayerStore();
    await store.readSettled;
    await ended();
    expect(store.getState()).toMatchObject({ knownPlayers: [], selectedPlayer: null });
    expect(writes()).toEqual([]);
    expect(error).not.toHaveBeenCalled();

    store.getState().select("vlc");
    await ended();
    expect(disk["player-store.json"]["player-store"]).toBe(
      envelope({ knownPlayers: ["vlc"], selectedPlayer: "vlc", volume: { level: 5, muted: false } }),
    );
  });

  it("reports another version, keeps the built-in state and writes version 0 at the next change", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const stored = envelope({ selectedPlayer: "old" }, 1);
    const { disk, ended } = start({ "player-store.json": { "player-store": stored } });
    const store = createPlayerStore();
    await store.readSettled;
    await ended();
    expect(error).toHaveBeenCalledWith(
      "State loaded from storage couldn't be migrated since no migrate function was provided",
    );
    expect(store.getState().selectedPlayer).toBeNull();
    expect(disk["player-store.json"]["player-store"]).toBe(stored);

    store.setState({ selectedPlayer: "new" });
    await ended();
    expect(JSON.parse(JSON.parse(disk["player-store.json"]["player-store"] as string).json)).toMatchObject({
      state: { selectedPlayer: "new" },
      version: 0,
    });
  });

  it("merges stored members shallowly: whole members, built-in rest, unknown members kept, operations stay", async () => {
    const stored = { volume: { muted: true }, extra: [1], select: "not an operation" };
    const { disk, ended } = start({ "player-store.json": { "player-store": envelope(stored) } });
    const store = createPlayerStore();
    await store.readSettled;
    const state = store.getState();
    expect(state.volume).toEqual({ muted: true });
    expect(state.knownPlayers).toEqual([]);
    expect((state as unknown as { extra: unknown }).extra).toEqual([1]);
    expect(typeof state.select).toBe("function");

    state.select("mpv");
    await ended();
    const written = JSON.parse(JSON.parse(disk["player-store.json"]["player-store"] as string).json);
    expect(Object.keys(written.state)).toEqual(["knownPlayers", "selectedPlayer", "volume", "extra"]);
  });

  it("a version without a number still merges", async () => {
    start({ "player-store.json": { "player-store": JSON.stringify({ json: '{"state":{"selectedPlayer":"a"}}' }) } });
    const store = createPlayerStore();
    await store.readSettled;
    expect(store.getState().selectedPlayer).toBe("a");
  });

  it("writes nothing before the stored state is read, then writes the merged state", async () => {
    const stored = envelope({ knownPlayers: ["a", "b"], selectedPlayer: "a" });
    const { disk, writes, ended, releaseLoads } = start(
      { "player-store.json": { "player-store": stored } },
      { holdLoads: true },
    );
    const store = createPlayerStore();
    store.setState({ selectedPlayer: "early", volume: { level: 9, muted: true } });
    expect(store.getState().selectedPlayer).toBe("early");

    releaseLoads();
    await store.readSettled;
    await ended();
    // One write, of the merged state: a write of the early change would have been queued before it.
    expect(writes().map((call) => call.cmd)).toEqual(["plugin:store|set", "plugin:store|save"]);
    // Stored members win; the early change survives where the file had nothing.
    expect(store.getState()).toMatchObject({
      knownPlayers: ["a", "b"],
      selectedPlayer: "a",
      volume: { level: 9, muted: true },
    });
    expect(disk["player-store.json"]["player-store"]).toBe(
      envelope({ knownPlayers: ["a", "b"], selectedPlayer: "a", volume: { level: 9, muted: true } }),
    );
  });

  it("keeps working in memory and never writes a file that cannot be opened", async () => {
    const disk = { "player-store.json": { "player-store": "kept" } };
    const { fake, ended } = start(disk, { unreadable: ["player-store.json"] });
    const store = createPlayerStore();
    store.getState().select("a");
    await store.readSettled;
    store.getState().select("b");
    // Both changes asked for a write once the read had failed; each was dropped.
    expect(await ended()).toHaveLength(2);
    expect(store.getState().selectedPlayer).toBe("b");
    // The failed open is kept for the run: no second attempt, no set, no save.
    expect(fake.calls.map((call) => call.cmd)).toEqual(["plugin:store|load"]);
    expect(disk["player-store.json"]["player-store"]).toBe("kept");
  });

  it("tells when its read has ended, whether it was read or failed", async () => {
    const held = start(
      { "player-store.json": { "player-store": envelope({ selectedPlayer: "a" }) } },
      { holdLoads: true },
    );
    const store = createPlayerStore();
    let settled = false;
    void store.readSettled.then(() => (settled = true));
    await settle();
    expect([settled, store.hasReadSettled()]).toEqual([false, false]);
    held.releaseLoads();
    await store.readSettled;
    expect(store.getState().selectedPlayer).toBe("a");
    expect(store.hasReadSettled()).toBe(true);

    start({}, { unreadable: ["player-store.json"] });
    const failed = createPlayerStore();
    await failed.readSettled;
    expect(failed.hasReadSettled()).toBe(true);
    expect(failed.persist.hasHydrated()).toBe(false);
  });

  it("merges with the store's own merge when it gives one", async () => {
    start({ "player-store.json": { "player-store": envelope({ knownPlayers: "not a list", selectedPlayer: "a" }) } });
    const store = persistedStore<Pick<PlayerState, "knownPlayers" | "selectedPlayer">>(
      "player-store.json",
      "player-store",
      () => ({ knownPlayers: [], selectedPlayer: null }),
      {
        merge: (stored, current) => ({
          ...current,
          selectedPlayer: (stored as { selectedPlayer: string }).selectedPlayer,
        }),
      },
    );
    await store.readSettled;
    expect(store.getState()).toEqual({ knownPlayers: [], selectedPlayer: "a" });
  });
});
