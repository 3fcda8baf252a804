import { afterEach, describe, expect, it } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { kickChannelOf, searchOptions } from "./searchAnswers";

afterEach(() => installBridge(undefined));

describe("search answers", () => {
  it.each<[string, unknown, string[]]>([
    [
      "hits with text Slug and Username",
      {
        streamers: {
          hits: [
            { Slug: "a-b", Username: "A B" },
            { Slug: "c", Username: "C" },
          ],
        },
      },
      ["a-b:A B", "c:C"],
    ],
    ["not an object", "text", []],
    ["hits that are not a list", { streamers: { hits: {} } }, []],
    ["no streamers", { hits: [] }, []],
    [
      "hits lacking a text Slug or Username",
      { streamers: { hits: [{ Slug: 1, Username: "x" }, { Slug: "y" }, null, { Slug: "z", Username: "Z" }] } },
      ["z:Z"],
    ],
    [
      "one slug twice",
      {
        streamers: {
          hits: [
            { Slug: "s", Username: "First" },
            { Slug: "s", Username: "Second" },
          ],
        },
      },
      ["s:First"],
    ],
  ])("%s", (_, answer, options) => {
    installFakeBridge().services.moravel_avatar = "https://avatar.mv.localhost";
    expect(searchOptions(answer).map((o) => `${o.value}:${o.label}`)).toEqual(options);
  });

  it("gives each option its avatar with the name as one segment, and none for a name that cannot be one", () => {
    installFakeBridge().services.moravel_avatar = "https://avatar.mv.localhost";
    const [spaced, dots] = searchOptions({
      streamers: {
        hits: [
          { Slug: "s", Username: "a/b c" },
          { Slug: "d", Username: ".." },
        ],
      },
    });
    expect(spaced!.image).toBe("https://avatar.mv.localhost/a%2Fb%20c/thumb");
    expect(dots!.image).toBeUndefined();
  });
});

describe("Kick channel answer", () => {
  const full = { id: 7, slug: "seven", chatroom: { id: 70 }, user: { id: 700, username: "Seven" } };
  it("reads the five fields as Kick gives them", () => {
    expect(kickChannelOf(full)).toEqual({
      channelId: 7,
      chatRoomId: 70,
      userId: 700,
      slug: "seven",
      platform: "kick",
      username: "Seven",
    });
  });
  it.each([
    ["id", { ...full, id: undefined }],
    ["chatroom.id", { ...full, chatroom: {} }],
    ["user.id", { ...full, user: { username: "Seven" } }],
    ["slug", { ...full, slug: 5 }],
    ["user.username", { ...full, user: { id: 700 } }],
    ["everything", null],
  ])("finds nothing without %s", (_, body) => {
    expect(kickChannelOf(body)).toBeNull();
  });
});
