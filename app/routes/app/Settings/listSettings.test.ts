import { describe, expect, it } from "vitest";
import { builtInSettings } from "~/stores/useSettingsStore";
import { listSettings } from "./listSettings";

const relay = [
  "stackTabs",
  "avatars",
  "flipIdentity",
  "showTimeStamps",
  "twelveHour",
  "hideBadges",
  "fontSize",
  "emoteSize",
  "nsfwEmotes",
  "animatedEmotes",
  "messageSeparator",
];

const keysByGroup = (state: object, query: string) =>
  Object.fromEntries(listSettings(state, query).map((group) => [group.category, group.settings.map((s) => s.key)]));

describe("listSettings", () => {
  it.each([
    ["", { appearance: ["transparency", "theme"], application: ["updates", "autoStart"], relay }],
    ["TIME", { relay: ["showTimeStamps", "twelveHour"] }],
    // Used as typed: the blank is part of the search.
    ["time ", { relay: ["twelveHour"] }],
    ["@application", { application: ["updates", "autoStart"] }],
    ["@Relay", { relay }],
    ["@", {}],
    ["@ relay", {}],
    ["@rel", {}],
    ["nothing like this", {}],
  ])("%j lists %j", (query, expected) => {
    expect(keysByGroup(builtInSettings(), query)).toEqual(expected);
  });

  it("lists stored keys that look like entries and skips values that do not", () => {
    const state = {
      ...builtInSettings(),
      theme: null,
      updates: { value: "stable", type: "radio" },
      legacy: { value: 1, type: "number", category: "relay", title: "Old" },
      updateSetting: () => {},
    };
    expect(keysByGroup(state, "")).toEqual({
      appearance: ["transparency"],
      application: ["autoStart"],
      relay: [...relay, "legacy"],
    });
  });
});
