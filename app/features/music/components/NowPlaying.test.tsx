// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TooltipProvider } from "~/components/ui/tooltip";
import { noSong, useSongStore } from "~/features/music/stores/useSongStore";
import { installBridge } from "~/lib/shell/bridge";
import { deferred } from "~/test/deferred";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import { Changes } from "../../../../fakes/server/changes";
import { formatTime } from "./formatTime";
import { NowPlaying } from "./NowPlaying";

let fake: FakeBridge;
let client: QueryClient;

function show(element: React.ReactNode) {
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <TooltipProvider>{element}</TooltipProvider>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  fake = installFakeBridge()
    .on("plugin:notification|notify", () => null)
    .on("plugin:shell|open", () => null)
    .on("plugin:http|fetch", () => {
      throw "offline";
    });
  Object.assign(fake.services, { moravel_website: "https://mv.localhost", moravel_cdn: "https://cdn.mv.localhost" });
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(["user"], { ID: 42 });
  useSongStore.setState({ song: noSong });
});

afterEach(() => {
  cleanup();
  installBridge(undefined);
});

describe("now-playing card", () => {
  it.each([
    [59, "0:59"],
    [65, "1:05"],
    [600, "10:00"],
    [3_725, "1:2:05"],
  ])("reads %d seconds as %s", (seconds, text) => {
    expect(formatTime(seconds)).toBe(text);
  });

  it("shows the empty state with the placeholder, and no times for a song without duration", () => {
    show(<NowPlaying showHistory={false} />);
    expect(screen.getByText("Nothing Playing")).toBeTruthy();
    expect(screen.getByText("No one")).toBeTruthy();
    expect(screen.getAllByAltText("Artwork")[0]!.getAttribute("src")).toBe("https://cdn.mv.localhost/song/no_song.png");
    expect(screen.queryByTestId("song-progress")).toBeNull();
    expect(screen.queryByText("Select a player")).toBeNull();
  });

  it("fills the bar no further than the duration and shows markup in titles as text", () => {
    useSongStore.setState({ song: { ...noSong, name: "<b>bold</b>", artist: "", duration: 100, position: 250 } });
    show(<NowPlaying showHistory={false} />);
    expect(screen.getByText("<b>bold</b>")).toBeTruthy();
    expect(screen.getByText("Nothing Playing")).toBeTruthy();
    expect(screen.getByTestId("song-progress").style.width).toBe("100%");
    expect(screen.getByText("4:10")).toBeTruthy();
  });

  it("shows the full form's player choice and leaves a cover that is no image empty", () => {
    useSongStore.setState({ song: { ...noSong, cover: btoa("GIF89a....") } });
    show(<NowPlaying />);
    expect(screen.getByText("Select a player")).toBeTruthy();
    expect(screen.queryAllByAltText("Artwork")).toHaveLength(0);
  });
});

describe("share button", () => {
  it("notifies only after the clipboard took the link", async () => {
    const took = deferred();
    const steps: string[] = [];
    fake.on("plugin:clipboard-manager|write_text", async () => {
      await took.promise;
      steps.push("the clipboard took the link");
      return null;
    });
    fake.on("plugin:notification|notify", () => {
      steps.push("notified");
      return null;
    });
    show(<NowPlaying />);
    fireEvent.click(screen.getByRole("button", { name: "Share music history" }));
    await fake.untilCalled("plugin:clipboard-manager|write_text");
    took.resolve();
    await act(() => fake.untilCalled("plugin:notification|notify"));
    expect(steps).toEqual(["the clipboard took the link", "notified"]);
    expect(fake.calls.find((call) => call.cmd === "plugin:clipboard-manager|write_text")?.args).toEqual({
      text: "https://mv.localhost/music/42",
    });
    expect(fake.calls.find((call) => call.cmd === "plugin:notification|notify")?.args).toEqual({
      options: { title: "Link Copied", body: "Music history link copied to clipboard" },
    });
  });

  it("logs a failed clipboard write and shows no notification", async () => {
    fake.on("plugin:clipboard-manager|write_text", () => {
      throw "clipboard unavailable";
    });
    const logged = new Changes();
    const error = vi.spyOn(console, "error").mockImplementation(() => logged.notify());
    show(<NowPlaying />);
    fireEvent.click(screen.getByRole("button", { name: "Share music history" }));
    // The failure's line ends the share: a notification would follow it at once.
    await act(() => logged.until(() => error.mock.calls.length > 0));
    expect(error).toHaveBeenCalledWith("Failed to copy music history link:", "clipboard unavailable");
    expect(fake.calls.some((call) => call.cmd === "plugin:notification|notify")).toBe(false);
  });
});
