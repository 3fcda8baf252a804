import { describe, expect, it } from "vitest";
import { cycleTab, shortcutFor } from "./tabShortcuts";

describe("relay shortcuts", () => {
  const tabs = ["a", "b", "c"].map((id) => ({ id, channels: [] }));
  const key = (key: string, shiftKey = false, ctrlKey = true, code = "") =>
    shortcutFor({ key, shiftKey, ctrlKey, code });

  it("reads Ctrl+T and Ctrl+N but not Ctrl+Shift+T or plain keys", () => {
    expect([key("t"), key("n"), key("T", true), key("t", false, false)].map((action) => action.kind)).toEqual([
      "newTab",
      "newTab",
      "none",
      "none",
    ]);
    // WebKitGTK's Ctrl+Shift+Tab has no key value, only the code.
    expect([key("Tab"), key("Tab", true), key("Unidentified", true, true, "Tab")]).toEqual([
      { kind: "select", direction: 1 },
      { kind: "select", direction: -1 },
      { kind: "select", direction: -1 },
    ]);
  });

  it.each<[string | undefined, 1 | -1, string | undefined]>([
    ["a", 1, "b"],
    ["c", 1, "a"],
    ["a", -1, "c"],
    ["b", -1, "a"],
    ["gone", 1, "a"],
    ["gone", -1, "c"],
    [undefined, -1, "c"],
  ])("from %s in direction %s selects %s", (selected, direction, expected) => {
    expect(cycleTab(tabs, selected, direction)?.id).toBe(expected);
  });

  it("selects nothing without tabs", () => {
    expect(cycleTab([], "a", 1)).toBeUndefined();
  });
});
