import { invoke } from "./core";

// The one window, "main".
const label = "main";
const call = <T = void>(command: string) => invoke<T>(`plugin:window|${command}`, { label });

export const mainWindow = {
  hide: () => call("hide"),
  show: () => call("show"),
  setFocus: () => call("set_focus"),
  minimize: () => call("minimize"),
  maximize: () => call("maximize"),
  unmaximize: () => call("unmaximize"),
  toggleMaximize: () => call("internal_toggle_maximize"),
  isMaximized: () => call<boolean>("is_maximized"),
  startDragging: () => call("start_dragging"),
};
