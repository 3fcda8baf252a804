// The built programs that the tests and the local world start: the program itself and the desktop's parts
// that fakes/ stands in for.
import { resolve } from "node:path";

export const NATIVE = resolve(import.meta.dirname, "../build/native");
export const SABLO = resolve(NATIVE, "sablo");
export const MPRIS_PLAYER = resolve(NATIVE, "fakes/mpris_player/mpris_player");
export const NOTIFICATION_SERVER = resolve(NATIVE, "fakes/notification_server/sablo_fake_notifications");
