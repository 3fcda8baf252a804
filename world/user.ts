// The world's signed-in streamer: the "me" answer of the Moravel API stand-in and the avatar it links to.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { UserRecord } from "../fakes/moravel/api";

export const WORLD_USER: UserRecord = {
  ID: 7071,
  Slug: "nightowl",
  Accounts: [{ Provider: "kick", Username: "NightOwl", Slug: "nightowl" }],
};

export const userName = (user: UserRecord) => user.Accounts[0]?.Username ?? user.Slug;

// A round avatar with the streamer's initial, drawn once into the world's folder.
export function userAvatar(folder: string): Buffer {
  const file = join(folder, "pictures", "avatar.png");
  if (!existsSync(file)) {
    mkdirSync(join(folder, "pictures"), { recursive: true });
    execFileSync(
      "convert",
      [
        ...["-size", "128x128", "xc:none", "-fill", "#6d28d9", "-draw", "circle 64,64 64,2"],
        ...["-fill", "#fde68a", "-font", "DejaVu-Sans-Bold", "-pointsize", "72", "-gravity", "center"],
        ...["-annotate", "+0+0", userName(WORLD_USER).slice(0, 1), file],
      ],
      { stdio: "pipe", timeout: 20_000 },
    );
  }
  return readFileSync(file);
}
