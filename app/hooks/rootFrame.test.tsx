// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { builtInSettings, createSettingsStore } from "~/stores/useSettingsStore";
import { installFakeBridge } from "~/test/fake";
import { installFakeStore } from "~/test/fakeStore";
import { useAppearance } from "./useAppearance";
import { useThemeShortcut } from "./useThemeShortcut";

// The settings store reads its file once, when it is made: each case makes its own, after its fake file.
let settings: ReturnType<typeof createSettingsStore>;
vi.mock("~/stores/useSettingsStore", async (original) => ({
  ...(await original<typeof import("~/stores/useSettingsStore")>()),
  get useSettingsStore() {
    return settings;
  },
}));

// The root frame's two hooks over a settings.json of the case's own, whose read is held until the frame
// has mounted, as the native read is slower than the first render. `read()` lets the read go and settles
// once the frame has drawn what it brought.
function frame(stored?: object) {
  const fake = installFakeBridge().on("set_appearance", () => null);
  const disk: Record<string, Record<string, unknown>> = stored
    ? { "settings.json": { storage: JSON.stringify({ json: JSON.stringify({ state: stored, version: 0 }) }) } }
    : {};
  const { releaseLoads } = installFakeStore(fake, disk, { holdLoads: true });
  settings = createSettingsStore();
  const hook = renderHook(() => {
    useThemeShortcut();
    return useAppearance();
  });
  const calls = () => fake.calls.filter((call) => call.cmd === "set_appearance").map((call) => call.args);
  const storedTheme = () =>
    JSON.parse(JSON.parse(disk["settings.json"]?.storage as string).json).state.theme.value as string;
  const read = async () => {
    releaseLoads();
    await act(() => settings.readSettled);
  };
  return { fake, hook, calls, read, storedTheme };
}

const mica = (theme: string) => ({ theme, appearance: "mica" });

afterEach(cleanup);

describe("appearance calls", () => {
  it.each([
    ["nothing stored", undefined, [mica("dark")]],
    ["the built-in values stored", "same", [mica("dark"), mica("dark")]],
    ["the light theme stored", "light", [mica("dark"), mica("light")]],
  ])("with %s", async (_, stored, expected) => {
    const defaults = builtInSettings();
    const state =
      stored === "same"
        ? defaults
        : stored === "light"
          ? { ...defaults, theme: { ...defaults.theme, value: "light" } }
          : undefined;
    const root = frame(state);
    expect(root.calls()).toEqual([mica("dark")]);
    // The read's merge is drawn in the same act, and the drawing makes its call as its effect runs.
    await root.read();
    expect(root.calls()).toEqual(expected);
  });
});

describe("theme shortcut", () => {
  it("Ctrl+Shift+T switches and stores the theme; a lower-case t and Ctrl+T alone do not", async () => {
    const root = frame();
    await root.read();
    const press = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", init)));
    press({ key: "t", ctrlKey: true, shiftKey: true });
    press({ key: "T", ctrlKey: true });
    expect(root.hook.result.current.theme).toBe("dark");
    press({ key: "T", ctrlKey: true, shiftKey: true });
    expect(root.hook.result.current.theme).toBe("light");
    await root.fake.untilCalled("plugin:store|save");
    expect(root.storedTheme()).toBe("light");
    expect(root.calls().at(-1)).toEqual(mica("light"));
    press({ key: "T", ctrlKey: true, shiftKey: true });
    expect(root.hook.result.current.theme).toBe("dark");
  });
});
