import { afterEach, describe, expect, it } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore, type StoreFiles } from "~/test/fakeStore";
import { builtInSettings, createSettingsStore } from "./useSettingsStore";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const stored = (disk: StoreFiles) =>
  JSON.parse(JSON.parse(disk["settings.json"].storage as string).json) as {
    state: Record<string, unknown>;
    version: number;
  };

function start(state?: object) {
  const disk: StoreFiles = state
    ? { "settings.json": { storage: JSON.stringify({ json: JSON.stringify({ state, version: 0 }) }) } }
    : {};
  installFakeStore(installFakeBridge(), disk);
  return { disk, store: createSettingsStore() };
}

afterEach(() => installBridge(undefined));

describe("useSettingsStore", () => {
  it("starts with the built-in entries in their order", async () => {
    const { store } = start();
    await settle();
    const state = store.getState();
    const values = Object.fromEntries(
      Object.entries(state)
        .filter(([, entry]) => typeof entry === "object")
        .map(([key, entry]) => [key, (entry as { value?: unknown }).value ?? entry]),
    );
    expect(values).toEqual({
      transparency: "mica",
      theme: "dark",
      updates: "stable",
      autoStart: false,
      stackTabs: false,
      avatars: true,
      flipIdentity: true,
      showTimeStamps: false,
      twelveHour: true,
      hideBadges: false,
      fontSize: 13,
      emoteSize: 24,
      nsfwEmotes: false,
      animatedEmotes: true,
      messageSeparator: false,
      internal: { sidebarOpen: true },
    });
    // The relay entries record their default as DefaultValue; hideBadges records true while it is off.
    expect(state.theme).toMatchObject({ defaultValue: "dark", type: "radioImage", category: "appearance" });
    expect(state.hideBadges).toEqual({
      value: false,
      DefaultValue: true,
      type: "boolean",
      title: "Hide badges",
      description: "Hide non Moravel related badges.",
      category: "relay",
    });
    expect(state.fontSize).toMatchObject({ DefaultValue: 13, type: "number" });
    expect(state.twelveHour.description).toBe("Wether to use 12 hour or 24 hours time format.");
  });

  it("takes stored entries whole over the built-in ones and keeps entries the file lacks", async () => {
    const { emoteSize, ...older } = builtInSettings();
    const { store } = start({
      ...older,
      transparency: { ...older.transparency, value: "none", title: "Window transparency" },
      fontSize: { value: 16 },
      legacy: { value: 1, type: "number", category: "relay" },
    });
    await settle();
    const state = store.getState() as unknown as Record<string, unknown>;
    expect(state.transparency).toMatchObject({ value: "none", title: "Window transparency" });
    expect(state.fontSize).toEqual({ value: 16 });
    expect(state.emoteSize).toEqual(emoteSize);
    // The file's own entries follow the built-in ones, in the built-in order.
    const entries = Object.keys(state).filter((key) => typeof state[key] !== "function");
    expect(entries).toEqual([...Object.keys(builtInSettings()), "legacy"]);
    expect(typeof state.updateSetting).toBe("function");
  });

  it.each([null, "open", [true], { sidebarOpen: "yes" }])(
    "keeps the built-in internal for a stored %j",
    async (internal) => {
      const { store } = start({ internal, fontSize: { value: 16 } });
      await settle();
      expect(store.getState().internal).toEqual({ sidebarOpen: true });
      expect(store.getState().fontSize).toEqual({ value: 16 });
    },
  );

  it("setters replace one value and write the whole state without operations", async () => {
    const { store, disk } = start();
    await settle();
    store.getState().updateSetting("transparency", "acrylic");
    store.getState().setTheme("light");
    store.getState().setSidebarOpen(false);
    await settle();
    const { state, version } = stored(disk);
    expect(version).toBe(0);
    expect(state).toEqual({
      ...builtInSettings(),
      transparency: { ...builtInSettings().transparency, value: "acrylic" },
      theme: { ...builtInSettings().theme, value: "light" },
      internal: { sidebarOpen: false },
    });
  });
});
