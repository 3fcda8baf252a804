// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Fresh modules per case: the settings store reads its file when its module loads. The read is held until
// the root frame has mounted, as the native read is slower than the first render.
async function freshFrame(stored?: object) {
  vi.resetModules();
  const { installFakeBridge } = await import("~/test/fake");
  const { installFakeStore } = await import("~/test/fakeStore");
  const fake = installFakeBridge().on("set_appearance", () => null);
  const disk: Record<string, Record<string, unknown>> = stored
    ? { "settings.json": { storage: JSON.stringify({ json: JSON.stringify({ state: stored, version: 0 }) }) } }
    : {};
  const { releaseLoads } = installFakeStore(fake, disk, { holdLoads: true });
  const { useAppearance } = await import("./useAppearance");
  const { useThemeShortcut } = await import("./useThemeShortcut");
  const hook = renderHook(() => {
    useThemeShortcut();
    return useAppearance();
  });
  const calls = () => fake.calls.filter((call) => call.cmd === "set_appearance").map((call) => call.args);
  const storedTheme = () =>
    JSON.parse(JSON.parse(disk["settings.json"]?.storage as string).json).state.theme.value as string;
  return { hook, calls, releaseLoads, storedTheme };
}

const mica = (theme: string) => ({ theme, appearance: "mica" });

afterEach(cleanup);

describe("appearance calls", () => {
  it.each([
    ["nothing stored", undefined, [mica("dark")]],
    ["the built-in values stored", "same", [mica("dark"), mica("dark")]],
    ["the light theme stored", "light", [mica("dark"), mica("light")]],
  ])("with %s", async (_, stored, expected) => {
    const { builtInSettings } = await import("~/stores/useSettingsStore");
    const defaults = builtInSettings();
    const state =
      stored === "same"
        ? defaults
        : stored === "light"
          ? { ...defaults, theme: { ...defaults.theme, value: "light" } }
          : undefined;
    const frame = await freshFrame(state);
    expect(frame.calls()).toEqual([mica("dark")]);
    frame.releaseLoads();
    await act(settle);
    expect(frame.calls()).toEqual(expected);
  });
});

describe("theme shortcut", () => {
  it("Ctrl+Shift+T switches and stores the theme; a lower-case t and Ctrl+T alone do not", async () => {
    const frame = await freshFrame();
    frame.releaseLoads();
    await act(settle);
    const press = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", init)));
    press({ key: "t", ctrlKey: true, shiftKey: true });
    press({ key: "T", ctrlKey: true });
    expect(frame.hook.result.current.theme).toBe("dark");
    press({ key: "T", ctrlKey: true, shiftKey: true });
    expect(frame.hook.result.current.theme).toBe("light");
    await act(settle);
    expect(frame.storedTheme()).toBe("light");
    expect(frame.calls().at(-1)).toEqual(mica("light"));
    press({ key: "T", ctrlKey: true, shiftKey: true });
    expect(frame.hook.result.current.theme).toBe("dark");
  });
});
