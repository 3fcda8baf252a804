import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type ChatImages, startChatImages } from "./chat_images";

let images: ChatImages;

beforeAll(async () => {
  images = await startChatImages();
});

afterAll(async () => {
  await images?.server.close();
});

describe("the chat images fake", () => {
  it("answers each address a chat row loads with a PNG it lets the browser keep, and counts them", async () => {
    const paths = ["/Flooder7/thumb", "/KickBadges/moderator.png", "/emotes/37012/fullsize", "/emotes/benchPog/2x"];
    for (const path of paths) {
      const response = await fetch(`${images.server.origin()}${path}`);
      expect(response.status, path).toBe(200);
      expect(response.headers.get("content-type")).toBe("image/png");
      expect(response.headers.get("cache-control")).toMatch(/max-age=\d+/);
      expect([...new Uint8Array(await response.arrayBuffer()).slice(1, 4)]).toEqual([0x50, 0x4e, 0x47]);
    }
    expect(images.served()).toEqual({ avatars: 1, badges: 1, emotes: 2 });
  });
});
