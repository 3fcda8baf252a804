import { invoke } from "./core";

// The one window, "main".
const label = "main";
const call = <T = void>(command: string) => invoke<T>(`plugin:window|${command}`, { label });

export const mainWindow = {
  // A close request, as the window manager's close button sends it: the program decides what it does.
  close: () => call("close"),
  show: () => call("show"),
  setFocus: () => call("set_focus"),
  minimize: () => call("minimize"),
  maximize: () => call("maximize"),
  unmaximize: () => call("unmaximize"),
  toggleMaximize: () => call("internal_toggle_maximize"),
  isMaximized: () => call<boolean>("is_maximized"),
  startDragging: () => call("start_dragging"),
};
