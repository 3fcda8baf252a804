// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { useSettingsStore } from "~/stores/useSettingsStore";
import { useUpdateStore } from "~/stores/useUpdateStore";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import { installFakeStore } from "~/test/fakeStore";
import Layout from "./Layout";

// The chat hub, which the layout's module starts, and the relay connections are not this file's subject.
vi.mock("~/features/relay/stores/useRelayStore", () => ({}));
vi.mock("~/features/relay/hooks/useRelayConnections", () => ({ useRelayConnections: () => {} }));

const metadata = (version: string) => ({ rid: 3, currentVersion: "0.4.2", version, date: "", body: "", rawJson: {} });
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

let fake: FakeBridge;
let available: ReturnType<typeof metadata> | null;

async function show(at: string) {
  const router = createMemoryRouter(
    [
      {
        element: <Layout />,
        children: [
          { path: "/app", element: <p>home</p> },
          { path: "/app/relay/new", element: <p>new tab</p> },
          { path: "/app/settings", element: <input aria-label="search" /> },
        ],
      },
    ],
    { initialEntries: [at] },
  );
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  await settle();
  return view;
}

const commands = (prefix: string) => fake.calls.filter((call) => call.cmd.startsWith(prefix));
const branches = () =>
  commands("plugin:updater|check").map((call) => new Map(call.args.headers as [string, string][]).get("x-branch"));
const press = (init: KeyboardEventInit, target: EventTarget = window) =>
  act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));
// happy-dom's own control of the window size; the media queries follow it.
const setWidth = (width: number) =>
  (
    window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }
  ).happyDOM.setViewport({ width, height: 700 });
const sidebarState = () => document.querySelector("[data-variant=inset]")?.getAttribute("data-state");

beforeEach(() => {
  available = null;
  fake = installFakeBridge()
    .on("plugin:updater|check", () => available)
    .on("plugin:autostart|enable", () => null)
    .on("plugin:autostart|disable", () => null);
  installFakeStore(fake);
  useSettingsStore.setState({ internal: { sidebarOpen: true } });
  useSettingsStore.getState().updateSetting("updates", "stable");
  useSettingsStore.getState().updateSetting("autoStart", false);
  useUpdateStore.setState({ update: undefined });
  setWidth(1024);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  installBridge(undefined);
});

describe("sidebar", () => {
  it("toggles with Ctrl+S and Cmd+S, also in a text field, but not with Ctrl+Shift+S", async () => {
    await show("/app/settings");
    expect(sidebarState()).toBe("expanded");
    press({ key: "s", ctrlKey: true });
    expect(sidebarState()).toBe("collapsed");
    expect(useSettingsStore.getState().internal.sidebarOpen).toBe(false);
    expect(document.cookie).toContain("sidebar:state=false");
    press({ key: "S", ctrlKey: true, shiftKey: true });
    expect(sidebarState()).toBe("collapsed");
    press({ key: "s", metaKey: true }, screen.getByLabelText("search"));
    expect(sidebarState()).toBe("expanded");
    press({ key: "s" });
    expect(sidebarState()).toBe("expanded");
  });

  it("marks Home only on /app itself and Relay below /app/relay", async () => {
    await show("/app/relay/new");
    const active = () => [...document.querySelectorAll("[data-active=true]")].map((element) => element.textContent);
    expect(active()).toEqual(["Relay"]);
    cleanup();
    await show("/app");
    expect(active()).toEqual(["Home"]);
  });

  it("shows icons only in a narrow window, without the toggle button, keeping the stored state", async () => {
    setWidth(520);
    await show("/app");
    expect(sidebarState()).toBe("collapsed");
    expect(screen.queryByText("Toggle Sidebar")).toBeNull();
    press({ key: "s", ctrlKey: true });
    expect(useSettingsStore.getState().internal.sidebarOpen).toBe(false);
    expect(sidebarState()).toBe("collapsed");
  });
});

describe("background work", () => {
  it("checks at mount, at once on a channel change, and every five minutes in the mount's phase", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    await show("/app");
    expect(branches()).toEqual(["stable"]);
    await act(() => vi.advanceTimersByTimeAsync(100_000));
    await act(async () => useSettingsStore.getState().updateSetting("updates", "nightly"));
    await settle();
    expect(branches()).toEqual(["stable", "nightly"]);
    await act(() => vi.advanceTimersByTimeAsync(199_999));
    expect(branches()).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(branches()).toEqual(["stable", "nightly", "nightly"]);
  });

  it("keeps a pending update when a later check finds none", async () => {
    available = metadata("0.5.0");
    await show("/app");
    expect(screen.getByText("Update Available")).toBeTruthy();
    available = null;
    await act(async () => useSettingsStore.getState().updateSetting("updates", "nightly"));
    await settle();
    expect(branches()).toEqual(["stable", "nightly"]);
    expect(screen.getByText("Update Available")).toBeTruthy();
  });

  it("sets the autostart at mount and at each change: enable, disable, enable, disable", async () => {
    await show("/app");
    for (const value of [true, false, true, false]) {
      await act(async () => useSettingsStore.getState().updateSetting("autoStart", value));
      await settle();
    }
    expect(commands("plugin:autostart").map((call) => call.cmd)).toEqual([
      "plugin:autostart|disable",
      "plugin:autostart|enable",
      "plugin:autostart|disable",
      "plugin:autostart|enable",
      "plugin:autostart|disable",
    ]);
  });

  it("logs a failed autostart command and nothing else", async () => {
    fake.on("plugin:autostart|disable", () => {
      throw "no autostart folder";
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await show("/app");
    expect(error.mock.calls).toEqual([["Failed to update auto-start setting:", "no autostart folder"]]);
  });
});

describe("update install", () => {
  const bar = () => document.querySelector<HTMLElement>("[role=progressbar] > div")?.style.transform;

  it("keeps the bar at 0 without a size, fills it at Finished, then restarts", async () => {
    let events!: (event: unknown) => void;
    let finish!: () => void;
    available = metadata("0.5.0");
    fake
      .on("shutdown_dll", () => null)
      .on("plugin:process|restart", () => new Promise(() => {}))
      .on("plugin:updater|download_and_install", ({ onEvent }) => {
        events = (event) => fake.sendToChannel(Number(String(onEvent).split(":")[1]), event);
        return new Promise<null>((resolve) => (finish = () => resolve(null)));
      });
    vi.spyOn(console, "log").mockImplementation(() => {});
    await show("/app");
    fireEvent.click(screen.getByRole("button", { name: "Update Available" }));
    await settle();
    expect(screen.getByText("Downloading Update...")).toBeTruthy();
    act(() => events({ event: "Started", data: { contentLength: null } }));
    act(() => events({ event: "Progress", data: { chunkLength: 500 } }));
    expect(bar()).toBe("translateX(-100%)");
    act(() => events({ event: "Finished" }));
    expect(bar()).toBe("translateX(-0%)");
    await act(async () => finish());
    await settle();
    expect(fake.calls.map((call) => call.cmd).filter((cmd) => /shutdown|install|restart/.test(cmd))).toEqual([
      "shutdown_dll",
      "plugin:updater|download_and_install",
      "plugin:process|restart",
    ]);
  });

  it("offers the update again after a failed install", async () => {
    available = metadata("0.5.0");
    fake
      .on("shutdown_dll", () => null)
      .on("plugin:updater|download_and_install", () => {
        throw "signature mismatch";
      });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await show("/app");
    fireEvent.click(screen.getByRole("button", { name: "Update Available" }));
    await settle();
    expect(error).toHaveBeenCalledWith("Download failed:", "signature mismatch");
    expect(screen.getByText("Click to install")).toBeTruthy();
  });
});
