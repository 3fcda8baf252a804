import { afterEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore, type StoreFiles } from "~/test/fakeStore";
import { heldMessages, seqAt } from "~/test/heldMessages";
import { watchWrites } from "~/test/storeWrites";
import { MessageLog } from "./messageLog";
import { createConnectionStore } from "./relayConnectionsStore";
import { createMessageStore } from "./relayMessages";
import { connectionKey, createRelayStore, messageKey, type RelayChannel, type RelayTab } from "./relayTabs";

const channel = (id: number | string, platform: "kick" | "twitch" = "kick"): RelayChannel => ({
  channelId: id,
  chatRoomId: typeof id === "number" ? id + 100 : id,
  userId: typeof id === "number" ? id + 200 : id,
  slug: `s${id}`,
  platform,
  username: `U${id}`,
});

const A = channel(1);
const B = channel(2);
const C = channel(3, "twitch");
const fixture = (): RelayTab[] => [
  { id: "t1", channels: [A, B] },
  { id: "t2", channels: [C] },
  { id: "t3", channels: [A, C, B] },
];

const envelope = (state: unknown) => JSON.stringify({ json: JSON.stringify({ state, version: 0 }) });
const storedState = (disk: StoreFiles) => JSON.parse(JSON.parse(disk["relay.json"]!.storage as string).json).state;

async function start(state: object | null = { tabs: fixture(), lastSelectedTab: "t1" }, holdLoads = false) {
  const fake = installFakeBridge();
  const disk: StoreFiles = state ? { "relay.json": { storage: envelope(state) } } : {};
  const plugin = installFakeStore(fake, disk, { holdLoads });
  const store = createRelayStore();
  if (!holdLoads) await store.readSettled;
  const saves = () => fake.calls.filter((call) => call.cmd === "plugin:store|save").length;
  return { store, saves, ...plugin };
}

// A tab as the names of its channels, so that the table reads at a glance.
const shape = (tabs: RelayTab[]) =>
  tabs.map((tab) => `${tab.id.length === 36 ? "new" : tab.id}:${tab.channels.map((c) => c.username).join(",")}`);

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  installBridge(undefined);
  vi.restoreAllMocks();
});

describe("useRelayStore", () => {
  type Store = Awaited<ReturnType<typeof start>>["store"];
  it.each<[string, (store: Store) => unknown, string[], string | undefined, number]>([
    [
      "setLastSelectedTab stores any id",
      (s) => s.getState().setLastSelectedTab("gone"),
      ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"],
      "gone",
      1,
    ],
    [
      "addTab appends and then selects",
      (s) => s.getState().addTab([B]),
      ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2", "new:U2"],
      "new",
      2,
    ],
    [
      "addTab with no channels adds nothing",
      (s) => s.getState().addTab([]),
      ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"],
      "t1",
      0,
    ],
    [
      "removeTab keeps the selection on the removed id",
      (s) => s.getState().removeTab("t1"),
      ["t2:U3", "t3:U1,U3,U2"],
      "t1",
      1,
    ],
    ["removeTab of no tab", (s) => s.getState().removeTab("x"), ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"], "t1", 0],
    [
      "reorderTabs inserts into the shortened list",
      (s) => s.getState().reorderTabs(0, 2),
      ["t2:U3", "t3:U1,U3,U2", "t1:U1,U2"],
      "t1",
      1,
    ],
    ["reorderTabs out of range", (s) => s.getState().reorderTabs(0, 3), ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"], "t1", 0],
    [
      "reorderChannelsInTab moves within one tab",
      (s) => s.getState().reorderChannelsInTab("t3", 2, 0),
      ["t1:U1,U2", "t2:U3", "t3:U2,U1,U3"],
      "t1",
      1,
    ],
    [
      "reorderChannelsInTab of no tab",
      (s) => s.getState().reorderChannelsInTab("x", 0, 1),
      ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"],
      "t1",
      0,
    ],
    [
      "mergeTabs keeps the target's place, source after, duplicates kept",
      (s) => s.getState().mergeTabs("t3", "t1"),
      ["t2:U3", "t3:U1,U3,U2,U1,U2"],
      "t3",
      1,
    ],
    [
      "mergeTabs of a tab with itself",
      (s) => s.getState().mergeTabs("t1", "t1"),
      ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"],
      "t1",
      0,
    ],
    [
      "mergeTabs with a missing source",
      (s) => s.getState().mergeTabs("t1", "x"),
      ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"],
      "t1",
      0,
    ],
    [
      "separateTab appends one tab per channel in column order",
      (s) => s.getState().separateTab("t3"),
      ["t1:U1,U2", "t2:U3", "new:U1", "new:U3", "new:U2"],
      "t1",
      1,
    ],
    ["separateTab of no tab", (s) => s.getState().separateTab("x"), ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"], "t1", 0],
    [
      "removeChannelFromTab by the id's text",
      (s) => s.getState().removeChannelFromTab("t3", "3"),
      ["t1:U1,U2", "t2:U3", "t3:U1,U2"],
      "t1",
      1,
    ],
    [
      "removeChannelFromTab of the last channel removes the tab",
      (s) => s.getState().removeChannelFromTab("t2", 3),
      ["t1:U1,U2", "t3:U1,U3,U2"],
      "t1",
      1,
    ],
    [
      "removeChannelFromTab of an absent channel",
      (s) => s.getState().removeChannelFromTab("t2", 9),
      ["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"],
      "t1",
      0,
    ],
  ])("%s", async (_, operation, tabs, selected, updates) => {
    const { store, saves } = await start();
    let notified = 0;
    store.subscribe(() => notified++);
    const result = operation(store);
    await settle();
    const state = store.getState();
    expect(shape(state.tabs)).toEqual(tabs);
    expect(
      state.lastSelectedTab === undefined || state.lastSelectedTab.length !== 36 ? state.lastSelectedTab : "new",
    ).toBe(selected);
    expect([notified, saves()]).toEqual([updates, updates]);
    if (typeof result === "string") expect(result).toBe(state.lastSelectedTab);
    // Separated tabs get ids of their own.
    expect(new Set(state.tabs.map((tab) => tab.id)).size).toBe(state.tabs.length);
  });

  it("removes a tab holding one channel twice when that channel is closed, selection unchanged", async () => {
    const { store } = await start({
      tabs: [{ id: "twice", channels: [A, A] }, ...fixture()],
      lastSelectedTab: "twice",
    });
    store.getState().removeChannelFromTab("twice", 1);
    expect(shape(store.getState().tabs)).toEqual(["t1:U1,U2", "t2:U3", "t3:U1,U3,U2"]);
    expect(store.getState().lastSelectedTab).toBe("twice");
  });

  it('writes the state under "storage" without an absent selection, ids as stored', async () => {
    const { store, disk } = await start(null);
    expect(store.getState().tabs).toEqual([]);
    store.getState().reorderTabs(0, 0);
    store.getState().setLastSelectedTab("x");
    store.setState({ lastSelectedTab: undefined });
    store.getState().addTab([A]);
    store.setState({ lastSelectedTab: undefined });
    await settle();
    const written = storedState(disk);
    expect(Object.keys(written)).toEqual(["tabs"]);
    expect(written.tabs[0].channels).toEqual([A]);
    expect(typeof written.tabs[0].channels[0].channelId).toBe("number");
  });

  it.each<[string, unknown, string[]]>([
    ["tabs that is not a list", { tabs: { id: "t1" }, lastSelectedTab: "t1" }, []],
    ["channels that is not a list", { tabs: [{ id: "t1", channels: "A" }] }, ["t1:"]],
    ["entries that are not objects", { tabs: [null, 5, { id: "t1", channels: [null, A, "B"] }] }, ["t1:U1"]],
    [
      "missing and repeated ids",
      { tabs: [{ channels: [A] }, { id: "t1", channels: [B] }, { id: "t1", channels: [C] }] },
      ["new:U1", "t1:U2", "new:U3"],
    ],
    [
      "unknown platforms and missing fields",
      { tabs: [{ id: "t1", channels: [{ platform: "youtube", channelId: 5 }] }] },
      ["t1:"],
    ],
  ])("reads a relay.json with %s without throwing", async (_, state, tabs) => {
    const { store } = await start(state as object);
    expect(shape(store.getState().tabs)).toEqual(tabs);
  });

  it("keeps working in memory when relay.json does not parse, and never overwrites it", async () => {
    const fake = installFakeBridge();
    const disk: StoreFiles = { "relay.json": { storage: "kept" } };
    installFakeStore(fake, disk, { unreadable: ["relay.json"] });
    const { ended } = watchWrites();
    const store = createRelayStore();
    await store.readSettled;
    expect(store.getState().addTab([A])).toBe(store.getState().lastSelectedTab);
    expect(store.getState().tabs).toHaveLength(1);
    // The new tab's writes have ended, dropped.
    expect((await ended()).length).toBeGreaterThan(0);
    expect(disk["relay.json"]!.storage).toBe("kept");
  });

  it("has no tabs before relay.json is read, and the stored selection wins over an earlier one", async () => {
    const { store, releaseLoads } = await start({ tabs: fixture(), lastSelectedTab: "t2" }, true);
    expect(store.getState().tabs).toEqual([]);
    store.getState().setLastSelectedTab("t1");
    releaseLoads();
    await store.readSettled;
    expect(store.getState().lastSelectedTab).toBe("t2");
    expect(store.getState().tabs).toHaveLength(3);
  });
});

describe("useMessageStore", () => {
  const message = (id: string) => ({ id });

  // A scheduler driven by hand: the publications it was asked for run when the test says.
  const byHand = () => {
    const due: (() => void)[] = [];
    return { schedule: (publish: () => void) => void due.push(publish), run: () => due.splice(0).forEach((f) => f()) };
  };

  it("keeps the last 1,000 messages of a channel in order and leaves other channels and their readers alone", () => {
    const frames = byHand();
    const store = createMessageStore<{ id: string }>(frames.schedule);
    store.getState().addMessage("twitch", 1, message("other"));
    frames.run();
    const other = store.getState().messageHistory.get("twitch-1")!;
    const otherViews = new Set<unknown>();
    store.subscribe((state) => otherViews.add(state.messageHistory.get("twitch-1")!.published));
    for (let i = 0; i < 1001; i++) store.getState().addMessage("kick", 1, message(`m${i}`));
    frames.run();
    const log = store.getState().messageHistory.get(messageKey("kick", "1"))!;
    expect(log.length).toBe(1000);
    expect(heldMessages(log).map((m) => m.id)).toEqual(Array.from({ length: 1000 }, (_, i) => `m${i + 1}`));
    expect([seqAt(log, 0), seqAt(log, 999)]).toEqual([1, 1000]);
    expect(log.published).toEqual({ firstSeq: 1, length: 1000 });
    expect(heldMessages(other)).toEqual([message("other")]);
    expect(otherViews).toEqual(new Set([other.published]));
  });

  it("appends at once but tells readers once per publication, for every channel changed together", () => {
    const frames = byHand();
    const store = createMessageStore<{ id: string }>(frames.schedule);
    const woken = vi.fn();
    store.subscribe(woken);
    for (let i = 0; i < 5; i++) store.getState().addMessage("kick", 1, message(`a${i}`));
    store.getState().addMessage("kick", 2, message("b"));
    const history = store.getState().messageHistory;
    expect(history.get("kick-1")!.length).toBe(5);
    expect(woken).not.toHaveBeenCalled();
    expect(history.get("kick-1")!.published).toEqual({ firstSeq: 0, length: 0 });
    frames.run();
    expect(woken).toHaveBeenCalledTimes(1);
    expect([history.get("kick-1")!.published, history.get("kick-2")!.published]).toEqual([
      { firstSeq: 0, length: 5 },
      { firstSeq: 0, length: 1 },
    ]);
    // Nothing new: a publication asked for wakes nobody; the next append asks for one again.
    store.getState().publish();
    expect(woken).toHaveBeenCalledTimes(1);
    store.getState().addMessage("kick", 2, message("c"));
    frames.run();
    expect(woken).toHaveBeenCalledTimes(2);
  });

  it("keeps the rows of a published view readable while appends overwrite the oldest slots", () => {
    const log = new MessageLog<{ id: string }>(4);
    for (let i = 0; i < 4; i++) log.push(message(`m${i}`));
    log.publish();
    // The ring holds one message beyond a cap of 4: two appends later the view's first row is gone.
    for (let i = 4; i < 6; i++) log.push(message(`m${i}`));
    const { firstSeq, length } = log.published;
    expect(Array.from({ length }, (_, i) => log.bySeq(firstSeq + i)?.id)).toEqual([undefined, "m1", "m2", "m3"]);
    expect(heldMessages(log).map((m) => m.id)).toEqual(["m2", "m3", "m4", "m5"]);
  });

  it("keeps two messages with one id as two rows with different keys", () => {
    const store = createMessageStore<{ id: string }>();
    store.getState().addMessage("kick", 7, message("same"));
    store.getState().addMessage("kick", "7", message("same"));
    const log = store.getState().messageHistory.get("kick-7")!;
    expect(heldMessages(log)).toHaveLength(2);
    expect(seqAt(log, 0)).not.toBe(seqAt(log, 1));
  });
});

describe("useConnectionStore", () => {
  it("keys channels by id text and platform, and sees a connection set a moment before", () => {
    const store = createConnectionStore<null, string>(null);
    store.getState().setConnection(5, "kick", "kick five");
    store.getState().setConnection("5", "twitch", "twitch five");
    expect(store.getState().getConnection("5", "kick")).toBe("kick five");
    expect(store.getState().getConnection(5, "twitch")).toBe("twitch five");
    expect([...store.getState().connections.keys()]).toEqual([connectionKey(5, "kick"), "5-twitch"]);
    expect(messageKey("twitch", 5)).toBe("twitch-5");
  });
});
