import { execFile } from "node:child_process";
import { promisify } from "node:util";
import type { Desktop } from "../fakes/desktop/desktop";
import { waitFor } from "../fakes/server/processes";
import type { Session } from "./webdriver";

const run = promisify(execFile);

// What the X tools need of a desktop: the environment that names its screen.
export type ScreenEnv = Pick<Desktop, "env">;

// A close request for the window titled "Sablo" as a task bar sends it: the window manager passes it to the
// window as WM_DELETE_WINDOW. A window shown again can be visible to its page before the window manager lists
// it, so the request is made once the window manager finds the window.
export async function closeMain(desktop: Desktop): Promise<void> {
  const close = () => run("wmctrl", ["-F", "-c", "Sablo"], { env: desktop.env, timeout: 5000 });
  await waitFor(
    () =>
      close().then(
        () => true,
        () => undefined,
      ),
    30_000,
    "main listed by the window manager",
  );
}

// The program's window on the X server and the real pointer and keyboard on it, as a user's come in:
// through the X server, so that the window manager and GTK see ordinary device events.
export class XWindow {
  private constructor(
    private readonly desktop: Desktop,
    readonly id: string,
  ) {}

  // The visible top-level window with this exact title.
  static async find(desktop: Desktop, title: string): Promise<XWindow> {
    return new XWindow(desktop, await windowWithTitle(desktop, title, ["--onlyvisible"]));
  }

  private async tool(command: string, ...args: string[]): Promise<string> {
    const { stdout } = await run(command, args, { env: this.desktop.env, timeout: 5000 });
    return stdout;
  }

  // The window manager's state atoms of the window, without their _NET_WM_STATE_ prefix.
  async states(): Promise<string[]> {
    const text = await this.tool("xprop", "-id", this.id, "_NET_WM_STATE");
    return [...text.matchAll(/_NET_WM_STATE_(\w+)/g)].map((m) => m[1]);
  }

  async waitForState(state: string, present: boolean): Promise<void> {
    await waitFor(
      async () => ((await this.states()).includes(state) === present ? true : undefined),
      5000,
      `${state} ${present ? "set" : "cleared"}`,
    );
  }

  // The top-left corner of the window's content on the screen.
  async position(): Promise<{ x: number; y: number }> {
    return shellValues(await this.tool("xdotool", "getwindowgeometry", "--shell", this.id));
  }

  // The window's place and size on the screen.
  async geometry(): Promise<{ x: number; y: number; width: number; height: number }> {
    const text = await this.tool("xdotool", "getwindowgeometry", "--shell", this.id);
    return {
      x: shellValue(text, "X"),
      y: shellValue(text, "Y"),
      width: shellValue(text, "WIDTH"),
      height: shellValue(text, "HEIGHT"),
    };
  }

  // Where the page's top left corner is on the screen. The window's edges hold GTK's resize borders as
  // wide on every side (its title bar is empty), which `position` counts in; the page takes the rest.
  async pageOrigin(session: Session): Promise<{ x: number; y: number }> {
    const window = await this.geometry();
    const [width, height] = await session.execute<[number, number]>("return [innerWidth, innerHeight]");
    return { x: window.x + (window.width - width) / 2, y: window.y + (window.height - height) / 2 };
  }

  // Where the pointer is on the screen.
  async pointer(): Promise<{ x: number; y: number }> {
    return shellValues(await this.tool("xdotool", "getmouselocation", "--shell"));
  }

  // Raised and given the keyboard focus by the window manager.
  async activate(): Promise<void> {
    await this.tool("wmctrl", "-i", "-a", this.id);
    await waitFor(
      async () =>
        (await this.tool("xdotool", "getactivewindow")).trim() === String(Number(this.id)) ? true : undefined,
      5000,
      "focus",
    );
  }

  async key(chord: string): Promise<void> {
    await this.tool("xdotool", "key", "--clearmodifiers", chord);
  }

  // Text typed on the keyboard into whatever has the focus.
  async type(text: string): Promise<void> {
    await this.tool("xdotool", "type", "--delay", "20", text);
  }

  // The pointer to the point (x, y) of the window's content.
  async pointTo(x: number, y: number): Promise<void> {
    const origin = await this.position();
    await this.tool("xdotool", "mousemove", "--sync", String(origin.x + x), String(origin.y + y));
  }

  async click(x: number, y: number, presses = 1): Promise<void> {
    await this.pointTo(x, y);
    await this.tool("xdotool", "click", "--repeat", String(presses), "--delay", "60", "1");
  }

  async press(): Promise<void> {
    await this.tool("xdotool", "mousedown", "1");
  }

  async release(): Promise<void> {
    await this.tool("xdotool", "mouseup", "1");
  }

  // A key held down until `keyUp`, as a user holds a modifier.
  async keyDown(key: string): Promise<void> {
    await this.tool("xdotool", "keydown", key);
  }

  async keyUp(key: string): Promise<void> {
    await this.tool("xdotool", "keyup", key);
  }

  // The pointer by (dx, dy) on the screen, wherever it is now.
  async movePointerBy(dx: number, dy: number): Promise<void> {
    await this.tool("xdotool", "mousemove_relative", "--sync", "--", String(dx), String(dy));
  }
}

// The id of the first window with this exact title, once there is one.
function windowWithTitle(desktop: ScreenEnv, title: string, flags: string[] = []): Promise<string> {
  return waitFor(
    async () => {
      const { stdout } = await run("xdotool", ["search", ...flags, "--name", `^${title}$`], {
        env: desktop.env,
        timeout: 5000,
      }).catch(() => ({ stdout: "" }));
      return stdout.trim().split("\n")[0] || undefined;
    },
    10_000,
    `the window "${title}"`,
  );
}

// One value of xdotool's --shell output.
function shellValue(text: string, name: string): number {
  return Number(new RegExp(`^${name}=(-?\\d+)$`, "m").exec(text)?.[1]);
}

// The X and Y of xdotool's --shell output.
function shellValues(text: string): { x: number; y: number } {
  return { x: shellValue(text, "X"), y: shellValue(text, "Y") };
}

// A save dialog (GTK's file chooser) of the program, found by its title and driven with the keyboard as
// a user would: the name field has the focus when it opens.
//
// GTK opens a completion list under the name field once the folder's listing holds a name that starts with
// the one typed, which can be seconds after the last key (the listing comes in as it is read). While the list
// shows it holds the pointer, so a click anywhere else only closes it, and it takes Return and Escape; with
// no list, Escape cancels the dialog. So a name that some file's name starts with needs `closeCompletionList`
// before the dialog is answered.
export class SaveDialog {
  private constructor(
    private readonly desktop: ScreenEnv,
    readonly id: string,
  ) {}

  static async find(desktop: ScreenEnv, title: string): Promise<SaveDialog> {
    const dialog = new SaveDialog(desktop, await windowWithTitle(desktop, title));
    await dialog.xdotool("windowactivate", "--sync", dialog.id);
    return dialog;
  }

  private async xdotool(...args: string[]): Promise<string> {
    const { stdout } = await run("xdotool", args, { env: this.desktop.env, timeout: 10_000 });
    return stdout;
  }

  private async tool(command: string, ...args: string[]): Promise<string> {
    const { stdout } = await run(command, args, { env: this.desktop.env, timeout: 10_000 });
    return stdout;
  }

  async title(): Promise<string> {
    return (await this.xdotool("getwindowname", this.id)).trim();
  }

  // Types `name` over the suggested one; a name without a folder is in the dialog's folder.
  async typeName(name: string): Promise<void> {
    await this.xdotool("key", "ctrl+a");
    await this.xdotool("type", "--delay", "20", name);
  }

  // Replaces the suggested name with `name` and saves. No file of the folder may start with the name, so
  // that no completion list can take the Return.
  async choose(name: string): Promise<void> {
    await this.typeName(name);
    await this.accept();
  }

  // Saves under what the name field holds.
  async accept(): Promise<void> {
    await this.xdotool("key", "Return");
  }

  async cancel(): Promise<void> {
    await this.xdotool("key", "Escape");
  }

  // Waits for the completion list that the typed name opens, closes it with Escape, and waits until the X
  // server has unmapped it: GTK lets go of the pointer before it unmaps the list, so a click after that
  // reaches the dialog.
  async closeCompletionList(): Promise<void> {
    await waitFor(async () => ((await this.completionListShown()) ? true : undefined), 20_000, "the completion list");
    await this.xdotool("key", "Escape");
    await waitFor(async () => ((await this.completionListShown()) ? undefined : true), 10_000, "the list closed");
  }

  // One click with the pointer on the Save button, in the dialog's bottom right corner.
  async clickSave(): Promise<void> {
    const text = await this.xdotool("getwindowgeometry", "--shell", this.id);
    const [x, y] = [shellValue(text, "WIDTH") - 52, shellValue(text, "HEIGHT") - 27];
    await this.xdotool("mousemove", "--window", this.id, String(x), String(y), "click", "1");
  }

  // The completion list: a window of the program that is shown, transient for this dialog and not managed
  // by the window manager (override-redirect), as GTK's pop-ups are.
  private async completionListShown(): Promise<boolean> {
    const wmClass = /"([^"]*)"/.exec(await this.tool("xprop", "-id", this.id, "WM_CLASS"))?.[1] ?? "";
    const shown = (await this.xdotool("search", "--onlyvisible", "--classname", `^${wmClass}$`).catch(() => ""))
      .split("\n")
      .filter(Boolean);
    for (const window of shown) {
      const info = await this.tool("xwininfo", "-id", window).catch(() => "");
      if (!/Map State: IsViewable/.test(info) || !/Override Redirect State: yes/.test(info)) continue;
      const transient = /window id # (0x[0-9a-f]+)/.exec(
        await this.tool("xprop", "-id", window, "WM_TRANSIENT_FOR").catch(() => ""),
      )?.[1];
      if (transient !== undefined && Number(transient) === Number(this.id)) return true;
    }
    return false;
  }
}
