import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { playerName } from "./playerNames";
import { songHashOf } from "./songHash";

describe("song hash and player names", () => {
  it("hashes title, artist and app joined with nothing between", async () => {
    expect(await songHashOf("a", "b", "c")).toBe(createHash("sha256").update("abc").digest("hex"));
    expect(await songHashOf("ż", "", "")).toBe(createHash("sha256").update("ż").digest("hex"));
  });

  it.each([
    ["9E2F88E3.SpotifyAB_zpdnekdrzrea0!App", "Spotify (Windows Store)"],
    ["Spotify.exe", "Spotify"],
    // Both keys: the first in the table wins.
    ["SpotifyAB Spotify.exe", "Spotify"],
    ["Microsoft.ZuneMusic_8wekyb3d8bbwe!Microsoft.ZuneMusic", "Windows Media Player"],
    ["Microsoft.MediaPlayer_8wekyb3d8bbwe", "Media Player"],
    // MPRIS ids (the bus name after "org.mpris.MediaPlayer2.") match no key; the match is case-sensitive.
    ["vlc", "vlc"],
    ["spotify.exe", "spotify.exe"],
  ])("shows %j as %j", (id, name) => {
    expect(playerName(id)).toBe(name);
  });
});
