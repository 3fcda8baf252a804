// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { builtInSettings, useSettingsStore } from "~/stores/useSettingsStore";
import Settings from "./Settings";

const entries = () => builtInSettings() as unknown as Record<string, { title: string; category: string }>;
const titles = (keys: string[]) => keys.map((key) => entries()[key]!.title);
const relayTitles = titles(Object.keys(entries()).filter((key) => entries()[key]!.category === "relay"));

function open(path: string) {
  const router = createMemoryRouter([{ path: "/app/settings", Component: Settings }], { initialEntries: [path] });
  render(<RouterProvider router={router} />);
  return router;
}

const shown = (title: string) => screen.queryByText(title, { selector: "p" }) !== null;

afterEach(() => {
  cleanup();
  useSettingsStore.setState(builtInSettings());
});

describe("Settings page", () => {
  it("takes the search from the URL on open and on every change, but typing leaves the URL alone", async () => {
    const router = open("/app/settings?q=@relay");
    const search = screen.getByPlaceholderText("Search settings...") as HTMLInputElement;
    expect(search.value).toBe("@relay");
    expect(relayTitles).toHaveLength(11);
    expect(relayTitles.every(shown)).toBe(true);
    expect(shown("Transparency")).toBe(false);

    await act(() => router.navigate("/app/settings?q=TIME"));
    expect(search.value).toBe("TIME");
    expect(titles(["showTimeStamps", "twelveHour"]).every(shown)).toBe(true);
    expect(shown("Show avatars")).toBe(false);

    fireEvent.change(search, { target: { value: "@application" } });
    expect(router.state.location.search).toBe("?q=TIME");
    expect(["Update channel", "Auto Start"].every(shown)).toBe(true);
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["application"]);
  });

  it("stores 0 for a cleared number field and decimals as typed", () => {
    open("/app/settings?q=Font size");
    const field = screen.getByRole("spinbutton") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "" } });
    expect(useSettingsStore.getState().fontSize.value).toBe(0);
    expect(field.value).toBe("0");
    fireEvent.change(field, { target: { value: "13.5" } });
    expect(useSettingsStore.getState().fontSize.value).toBe(13.5);
  });

  it("shows a row without a control for a type it does not know", () => {
    useSettingsStore.setState({
      colour: { value: "red", type: "colour", category: "relay", title: "Colour" },
    } as never);
    open("/app/settings?q=@relay");
    expect(shown("Colour")).toBe(true);
    expect(screen.getByText("Setting type is not recognized.")).toBeTruthy();
    expect(relayTitles.every(shown)).toBe(true);
  });
});
