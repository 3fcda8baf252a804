export { hasBridge, installBridge, type NativeBridge } from "./bridge";
export { Channel, invoke } from "./core";
export { emit, listen, type ShellEvent, type UnlistenFn } from "./event";
export { mainWindow } from "./window";
export { getName, getVersion } from "./app";
export { setAppearance } from "./appearance";
export { restart } from "./process";
export { loadStore, type StoreFile } from "./store";
