// The built programs that the tests and the local world start: the program itself and the desktop's parts
// that fakes/desktop/ stands in for.
import { resolve } from "node:path";

export const NATIVE = resolve(import.meta.dirname, "../../build/native");
export const SABLO = resolve(NATIVE, "sablo");
const DESKTOP = resolve(NATIVE, "fakes/desktop");
export const MPRIS_PLAYER = resolve(DESKTOP, "mpris_player/mpris_player");
export const NOTIFICATION_SERVER = resolve(DESKTOP, "notification_server/sablo_fake_notifications");
export const CLIPBOARD_READER = resolve(DESKTOP, "clipboard_reader/sablo_clipboard_reader");
export const FILE_MANAGER = resolve(DESKTOP, "file_manager/sablo_fake_file_manager");
export const BLUR_COMPOSITOR = resolve(DESKTOP, "blur_compositor/sablo_fake_blur_compositor");
export const TRAY_HOST = resolve(NATIVE, "sablo_fake_tray_host");
