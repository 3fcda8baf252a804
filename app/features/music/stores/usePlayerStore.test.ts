import { afterEach, describe, expect, it } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore, type StoreFiles } from "~/test/fakeStore";
import { createPlayerStore } from "./usePlayerStore";

const envelope = (state: unknown) => JSON.stringify({ json: JSON.stringify({ state, version: 0 }) });

function start(state?: unknown) {
  const disk: StoreFiles = state === undefined ? {} : { "player-store.json": { "player-store": envelope(state) } };
  installFakeStore(installFakeBridge(), disk);
  return { disk, store: createPlayerStore() };
}

afterEach(() => installBridge(undefined));

describe("usePlayerStore", () => {
  it("restores the stored players, appends new ones once and writes the envelope", async () => {
    const { disk, store } = start({ knownPlayers: ["vlc"], selectedPlayer: "vlc" });
    await store.readSettled;
    store.getState().addKnownPlayer("vlc");
    store.getState().addKnownPlayer("spotify");
    store.getState().setSelectedPlayer("spotify");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(disk["player-store.json"]!["player-store"]).toBe(
      envelope({ knownPlayers: ["vlc", "spotify"], selectedPlayer: "spotify" }),
    );
  });

  it.each([
    [
      "a known list of non-texts",
      { knownPlayers: [1, "a"], selectedPlayer: "a" },
      { knownPlayers: [], selectedPlayer: "a" },
    ],
    [
      "a known list that is no list",
      { knownPlayers: "a", selectedPlayer: "a" },
      { knownPlayers: [], selectedPlayer: "a" },
    ],
    [
      "a selection that is no text",
      { knownPlayers: ["a"], selectedPlayer: { id: "a" } },
      { knownPlayers: ["a"], selectedPlayer: "" },
    ],
    ["a state that is no object", "a", { knownPlayers: [], selectedPlayer: "" }],
  ])("keeps the built-in value for %s", async (_, state, expected) => {
    const { store } = start(state);
    await store.readSettled;
    expect(store.getState()).toMatchObject(expected);
  });
});
