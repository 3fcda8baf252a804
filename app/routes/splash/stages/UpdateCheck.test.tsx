// @vitest-environment happy-dom
import { act, cleanup, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Update } from "~/lib/shell/updater";
import { installUpdate } from "~/lib/update/updates";
import { createSettingsStore } from "~/stores/useSettingsStore";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import { installFakeStore } from "~/test/fakeStore";
import { renderStage } from "~/test/renderStage";
import UpdateCheck from "./UpdateCheck";

// The settings store reads its file once, when it is made: each case makes its own, after its fake file.
let settings: ReturnType<typeof createSettingsStore>;
vi.mock("~/stores/useSettingsStore", async (original) => ({
  ...(await original<typeof import("~/stores/useSettingsStore")>()),
  get useSettingsStore() {
    return settings;
  },
}));

const settingsWith = (updates: string) => ({
  "settings.json": {
    storage: JSON.stringify({ json: JSON.stringify({ state: { updates: { value: updates } }, version: 0 }) }),
  },
});
const update = { rid: 5, currentVersion: "0.4.2", version: "0.5.0", date: "", body: "", rawJson: {} };

type Events = (send: (event: unknown) => void) => unknown;

function start(options: {
  disk?: object;
  unreadable?: string[];
  holdLoads?: boolean;
  script?: (fake: FakeBridge) => void;
}) {
  const fake = installFakeBridge();
  const store = installFakeStore(fake, (options.disk ?? {}) as never, {
    unreadable: options.unreadable,
    holdLoads: options.holdLoads,
  });
  fake.on("plugin:updater|check", () => null);
  options.script?.(fake);
  settings = createSettingsStore();
  const stage = renderStage(<UpdateCheck />, "/splash/update");
  const commands = () => fake.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith("plugin:store"));
  const branch = () =>
    (fake.calls.find((call) => call.cmd === "plugin:updater|check")?.args.headers as [string, string][])[0];
  return { fake, store, stage, commands, branch };
}

type Step = "shutdown_dll" | "plugin:updater|download_and_install" | "plugin:process|restart";

// An update whose install sends `events` on its channel and then ends once `until` has; `fail` names the
// step that rejects.
function offering(events: Events, fail?: Step, until?: Promise<void>) {
  return (fake: FakeBridge) => {
    fake.on("plugin:updater|check", () => update);
    for (const cmd of ["shutdown_dll", "plugin:process|restart"]) {
      fake.on(cmd, () => {
        if (cmd === fail) throw `${cmd} refused`;
        return null;
      });
    }
    fake.on("plugin:updater|download_and_install", async ({ onEvent }) => {
      const id = Number(String(onEvent).replace("__CHANNEL__:", ""));
      events((event) => fake.sendToChannel(id, event));
      await until;
      if (fail === "plugin:updater|download_and_install") throw "the package was signed with another key";
      return null;
    });
  };
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("update stage", () => {
  it("with nothing newer checks once with the stored channel and goes on to the sign-in stage", async () => {
    const { stage, commands, branch } = start({ disk: settingsWith("nightly") });
    expect(screen.getByRole("heading").textContent).toBe("Checking for updates");
    await act(() => stage.untilNavigated());
    expect(branch()).toEqual(["x-branch", "nightly"]);
    expect(commands()).toEqual(["plugin:updater|check"]);
    expect(stage.navigations()).toEqual(["/splash/auth"]);
  });

  it("waits for the settings read: a late-loading nightly is the channel; an unparseable file holds nothing", async () => {
    const late = start({ disk: settingsWith("nightly"), holdLoads: true });
    late.store.releaseLoads();
    // A check asked before the read had ended would have gone first, with the built-in "stable".
    await act(() => late.stage.untilNavigated());
    expect(late.branch()).toEqual(["x-branch", "nightly"]);
    expect(late.commands()).toEqual(["plugin:updater|check"]);
    cleanup();
    const unreadable = start({ disk: settingsWith("nightly"), unreadable: ["settings.json"] });
    await act(() => unreadable.stage.untilNavigated());
    expect(unreadable.branch()).toEqual(["x-branch", "stable"]);
    expect(unreadable.stage.navigations()).toEqual(["/splash/auth"]);
  });

  it("logs a failed check and goes on to the sign-in stage", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const { stage } = start({
      script: (fake) =>
        fake.on("plugin:updater|check", () => {
          throw "error sending request: connection refused";
        }),
    });
    await act(() => stage.untilNavigated());
    expect(logged.mock.calls).toEqual([["error sending request: connection refused"]]);
    expect(stage.navigations()).toEqual(["/splash/auth"]);
  });

  it("releases the media library first, shows the download, and restarts after the install", async () => {
    const logged = vi.spyOn(console, "log").mockImplementation(() => {});
    let send: (event: unknown) => void = () => {};
    let finish: () => void = () => {};
    const held = new Promise<void>((resolve) => (finish = resolve));
    const { fake, commands, stage } = start({
      script: offering((events) => (send = events), undefined, held),
    });
    await act(() => fake.untilCalled("plugin:updater|download_and_install"));
    expect(screen.getByRole("heading").textContent).toBe("Downloading Update...");
    const bar = () => screen.getByRole("progressbar").getAttribute("aria-valuenow");
    act(() => {
      send({ event: "Started", data: { contentLength: 200 } });
      send({ event: "Progress", data: { chunkLength: 50 } });
    });
    expect(bar()).toBe("25");
    act(() => send({ event: "Progress", data: { chunkLength: 500 } }));
    expect(bar()).toBe("100");
    send({ event: "Finished" });
    finish();
    await act(() => fake.untilCalled("plugin:process|restart"));
    expect(commands()).toEqual([
      "plugin:updater|check",
      "shutdown_dll",
      "plugin:updater|download_and_install",
      "plugin:process|restart",
    ]);
    expect(logged.mock.calls).toEqual([["download finished"], ["update installed"]]);
    expect(stage.navigations()).toEqual([]);
  });

  it.each(["shutdown_dll", "plugin:updater|download_and_install", "plugin:process|restart"] as const)(
    "a failing %s gives Download failed: and the sign-in stage once, without a second download",
    async (fail) => {
      vi.spyOn(console, "log").mockImplementation(() => {});
      const logged = vi.spyOn(console, "error").mockImplementation(() => {});
      const { commands, stage } = start({ script: offering(() => {}, fail) });
      await act(() => stage.untilNavigated());
      const error =
        fail === "plugin:updater|download_and_install" ? "the package was signed with another key" : `${fail} refused`;
      expect(logged.mock.calls).toEqual([["Download failed:", error]]);
      expect(stage.navigations()).toEqual(["/splash/auth"]);
      expect(commands().filter((cmd) => cmd.startsWith("plugin:updater"))).toEqual(
        fail === "shutdown_dll"
          ? ["plugin:updater|check"]
          : ["plugin:updater|check", "plugin:updater|download_and_install"],
      );
    },
  );
});

describe("install progress", () => {
  it("stays at 0 without a known size until Finished", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const fake = installFakeBridge();
    offering((send) => {
      send({ event: "Started", data: {} });
      send({ event: "Progress", data: { chunkLength: 10 } });
      send({ event: "Finished" });
    })(fake);
    const seen: number[] = [];
    await installUpdate(new Update(update), (percent) => seen.push(percent));
    expect(seen).toEqual([100]);
  });
});
