import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { appDataFolder } from "../../driver/harness";
import { centreOf, rectOf } from "../../driver/page";
import { kickChannel, navigateInPage, type RelayProgram, relayProgram } from "../../driver/relay_program";
import type { Rect } from "../../driver/screen";
import { waitForPath } from "../../driver/signed_in";
import { XWindow } from "../../driver/x11";
import { hostileLines, hostileProfileJson, hostileSender } from "../../fakes/chat/corpus";
import { startFlood } from "../../fakes/kick/flood";
import { kickMessage } from "../../fakes/kick/kick";
import { waitFor } from "../../fakes/server/processes";

const [k1, k2, k3, k4] = [1, 2, 3, 4].map(kickChannel);
const TABS = [
  { id: "tab-a", channels: [k1, k2] },
  { id: "tab-b", channels: [k3] },
  { id: "tab-empty", channels: [] },
  { id: "tab-refused", channels: [{ ...k4, platform: "youtube" }] },
];

describe("relay pages in the running program", () => {
  let relay: RelayProgram;
  let main: XWindow;
  const session = () => relay.program.session;
  const pageUntil = (what: string, script: string, ...args: unknown[]) =>
    waitFor(async () => ((await session().execute<boolean>(script, ...args)) ? true : undefined), 15_000, what);
  // The hub makes two Moravel requests per message before it delivers it: a batch takes a while.
  const showsText = (text: string) =>
    waitFor(
      async () =>
        (await session().execute<boolean>("return document.body.innerText.includes(arguments[0])", text))
          ? true
          : undefined,
      45_000,
      `"${text}" on the page`,
    );
  const path = () => session().execute<string>("return location.pathname");
  const clickOn = async (selector: string) => {
    const { x, y } = centreOf(await rectOf(session(), selector));
    // xdotool's synchronous move waits for a movement, so the pointer must not be there already.
    await main.movePointerBy(7, 7);
    await main.click(x, y);
    await pageUntil(
      `${selector} focused`,
      "return document.activeElement?.matches(arguments[0]) || !document.querySelector(arguments[0])?.matches('input')",
      selector,
    );
  };
  // Drags with the pointer from `from` to `to` over `handle`, held at the end. The drag facility takes the
  // move that passes its 8 px as the start only: moves that the loaded web view merged into that one would
  // leave the element where it was. So the rest of the way is moved once the page shows the drag begun.
  const dragTo = async (handle: string, from: { x: number; y: number }, to: { x: number; y: number }) => {
    await main.pointTo(from.x, from.y);
    await main.press();
    const start = Math.sign(to.x - from.x) * 10;
    await main.movePointerBy(start, 0);
    await pageUntil(
      `the drag of ${handle} begun`,
      "return document.querySelector(arguments[0])?.getAttribute('aria-pressed') === 'true'",
      handle,
    );
    const steps = 10;
    for (let i = 0; i < steps; i++) await main.movePointerBy(Math.round((to.x - from.x - start) / steps), 0);
  };
  const typeKeys = async (text: string) => {
    for (const char of text) await main.key(char === " " ? "space" : char === "-" ? "minus" : char);
  };
  const chips = () =>
    session().execute<string[]>(
      "return [...document.querySelectorAll('[data-tab-id]')].map((chip) => chip.dataset.tabId)",
    );
  const subscribed = () => new Set(relay.kick.open.flatMap((connection) => connection.subscribed));
  const chat = (room: number, id: string, content: string, sender: Record<string, unknown> = {}) =>
    relay.kick.chat(
      String(room),
      kickMessage({ id, chatroom_id: room, content, created_at: new Date().toISOString() }, sender),
    );
  // The index of the row at the top of the first column's view.
  // (While rows are moved to their measured places the point can fall between two for a moment.)
  const topRow = () =>
    waitFor(
      async () => {
        const index = await session().execute<number>(
          "const r = document.querySelector('[data-testid=chat-list]').getBoundingClientRect(); return Number(document.elementFromPoint(r.x + r.width / 2, r.y + 4)?.closest('[data-seq]')?.dataset.seq ?? -1);",
        );
        return index >= 0 ? index : undefined;
      },
      5000,
      "a row at the top of the view",
    );
  // The sequence number of the latest row drawn in the first column. The hub stores a message when its
  // requests are done, not in the order the messages were sent, so a batch is counted, not named by its last.
  const latestSeq = () =>
    session().execute<number>(
      "return Math.max(-1, ...[...document.querySelector('[data-testid=chat-list]').querySelectorAll('[data-seq]')].map((row) => Number(row.dataset.seq)));",
    );
  const showsSeq = (seq: number) =>
    waitFor(async () => ((await latestSeq()) >= seq ? true : undefined), 45_000, `the row of message ${seq}`);
  const columnPaused = () =>
    pageUntil(
      "the column paused",
      "return document.querySelector('[aria-label=\"Jump to latest\"]').classList.contains('opacity-100')",
    );
  const atLatest = () =>
    pageUntil(
      "the view at the latest message",
      "const l = document.querySelector('[data-testid=chat-list]'); return Math.abs(l.scrollHeight - l.scrollTop - l.clientHeight) <= 30;",
    );
  // Waits until the Moravel API fake has sent its answers to each of `paths` (a path as often as it is named)
  // among the requests since `from`.
  const untilAnswered = (from: number, paths: string[]) =>
    waitFor(
      () => {
        const { requests, answered } = relay.api.server;
        const sent = requests.slice(from).filter((request) => answered.has(request));
        const count = (path: string, among: string[]) => among.filter((p) => p === path).length;
        const sentPaths = sent.map((request) => request.path);
        return paths.every((path) => count(path, sentPaths) >= count(path, paths)) ? true : undefined;
      },
      30_000,
      `the answers to ${[...new Set(paths)].join(", ")}`,
    );
  const twoFrames = () =>
    session().executeAsync(
      "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));",
    );
  const listScroll = () =>
    session().execute<{ top: number; height: number; client: number }>(
      "const list = document.querySelector('[data-testid=chat-list]'); return { top: list.scrollTop, height: list.scrollHeight, client: list.clientHeight };",
    );

  // The first column's view and its top row once they hold still across two frames: rows that were still
  // being measured have come to their places.
  const stillView = () =>
    waitFor(
      async () => {
        const first = { ...(await listScroll()), row: await topRow() };
        await twoFrames();
        const second = { ...(await listScroll()), row: await topRow() };
        return JSON.stringify(first) === JSON.stringify(second) ? second : undefined;
      },
      15_000,
      "the column holding still",
    );

  beforeAll(async () => {
    relay = await relayProgram(
      { tabs: TABS, lastSelectedTab: "tab-a" },
      {
        windowManager: true,
        hits: [5, 6].map((n) => ({ Slug: `streamer-${n}`, Username: `Streamer ${n}` })),
        lookups: [5, 6, 7, 8, 9, 10].map(kickChannel),
      },
    );
    main = await XWindow.find(relay.program.desktop, "Sablo");
    await main.activate();
  });
  afterAll(() => relay?.stop());

  it("connects the stored selected tab's rooms while /app shows, and /app/relay opens it with what came meanwhile", async () => {
    expect(await path()).toBe("/app");
    await waitFor(
      () => (subscribed().has("chatrooms.2001.v2") && subscribed().has("chatrooms.2002.v2") ? true : undefined),
      15_000,
      "the selected rooms",
    );
    expect(subscribed().has("chatrooms.2003.v2")).toBe(false);
    const asked = relay.api.server.requests.length;
    chat(2001, "early-1", "pushed before the relay page");
    // The hub's two requests for the message, answered: it is delivered before the page is left.
    await untilAnswered(asked, ["/api/v1/channel/kick/streamer-1/level/501", "/api/v1/channel/kick/viewer"]);
    await navigateInPage(relay, "/app/relay");
    await waitForPath(relay.program, "/app/relay/tab-a");
    await showsText("pushed before the relay page");
    expect(await chips()).toEqual(["tab-a", "tab-b", "tab-empty", "tab-refused"]);
  });

  it(
    "follows the column's new messages, holds still while Alt is held, and shows the latest on release",
    { timeout: 120_000 },
    async () => {
      const base = await latestSeq();
      for (let i = 0; i < 60; i++) chat(2001, `live-${i}`, `live line ${i}`);
      await showsSeq(base + 60);
      // Held from a settled view: rows still measured would move it whatever the column decides.
      await atLatest();
      await main.keyDown("alt");
      try {
        await columnPaused();
        const before = await stillView();
        const asked = relay.api.server.requests.length;
        for (let i = 60; i < 90; i++) chat(2001, `live-${i}`, `live line ${i}`);
        await untilAnswered(asked, Array(30).fill("/api/v1/channel/kick/streamer-1/level/501"));
        await pageUntil(
          "the list grown",
          "return document.querySelector('[data-testid=chat-list]').scrollHeight > arguments[0]",
          before.height,
        );
        // A column that follows moves in the drawing of the rows it got, and rests at the bottom.
        const held = await stillView();
        // Rows measured meanwhile may shift it by a row at most; following would have moved it by many.
        expect(Math.abs(held.row - before.row)).toBeLessThanOrEqual(1);
        expect(held.height - held.top - held.client).toBeGreaterThan(30);
      } finally {
        await main.keyUp("alt");
      }
      await showsSeq(base + 90);
      // Following again: the view comes to rest at the bottom once the last rows are measured.
      await atLatest();
    },
  );

  it(
    "shows the hostile corpus in a column as text only, runs no script, and runs on",
    { timeout: 180_000 },
    async () => {
      relay.chat.profiles.set("kick/hostile", { body: hostileProfileJson });
      // The latest row of the first column (the one followed, so drawn), and whatever in the column came from
      // outside: elements, event attributes, addresses and styles of the senders' making.
      const latest = () =>
        session().execute<{
          text: string;
          name: string;
          emotes: string[];
          faults: string[];
          pwned: boolean;
          listShown: boolean;
        }>(
          `const list = document.querySelector('[data-testid=chat-list]');
         const rows = [...list.querySelectorAll('[data-seq]')].sort((a, b) => a.dataset.seq - b.dataset.seq);
         const row = rows.at(-1);
         // An emote whose picture failed shows its name in its place: a picture, not part of the text.
         const part = row?.querySelector('[data-part=text]')?.cloneNode(true);
         part?.querySelectorAll('[data-part=emote]').forEach((emote) => emote.remove());
         const text = part?.textContent ?? "";
         const faults = [];
         const tags = new Set(["DIV", "SPAN", "BUTTON", "IMG", "BR"]);
         for (const element of list.querySelectorAll("*")) {
           if (!tags.has(element.tagName)) faults.push("element " + element.tagName);
           for (const { name, value } of element.attributes) {
             if (name.startsWith("on")) faults.push("attribute " + name);
             if (/javascript:|tracker\\.example|expression\\(/i.test(value)) faults.push(name + "=" + value);
             if ((name === "src" || name === "href") && !/^(https:|data:image\\/|blob:)/.test(value)) faults.push(name + "=" + value);
           }
           if (/url\\(/i.test(element.style.cssText)) faults.push("style " + element.style.cssText);
         }
         return {
           text,
           name: row?.querySelector('[data-part=username]')?.textContent ?? "",
           emotes: [...(row?.querySelectorAll('[data-part=emote]') ?? [])].map((emote) => emote.alt ?? emote.textContent),
           faults,
           pwned: "__pwned" in window,
           listShown: getComputedStyle(list).display !== "none",
         };`,
        );
      const words = (text: string) => text.split(/\s+/).filter(Boolean);
      for (const [index, line] of hostileLines.entries()) {
        chat(2001, `hostile-${index}`, line.content, hostileSender);
        // Shown as sent, less Kick's emote tokens and the words the row draws as emote pictures.
        const shown = await waitFor(
          async () => {
            const row = await latest();
            const expected = words(line.content.replace(/\[emote:\d+:[\w|-]+\]/g, " ")).filter(
              (word) => !row.emotes.includes(word),
            );
            return words(row.text).join(" ") === expected.join(" ") ? row : undefined;
          },
          45_000,
          `the ${line.name} line as text`,
        );
        expect(shown.faults, line.name).toEqual([]);
        expect(shown.name).toContain(hostileSender.username);
        expect(shown.pwned).toBe(false);
        expect(shown.listShown).toBe(true);
      }
      chat(2001, "after-hostile", "plain line after the corpus");
      await showsText("plain line after the corpus");
      expect(relay.kick.open.every((connection) => connection.socket.readyState === 1)).toBe(true);
    },
  );

  it("sends a line from the box to the Moravel send route", async () => {
    await clickOn("input[placeholder='Send a message']");
    await typeKeys("hi there");
    await main.key("Return");
    await waitFor(() => (relay.chat.sent.length > 0 ? true : undefined), 10_000, "the send");
    expect(relay.chat.sent[0]!.body).toEqual({ broadcaster_user_id: k1!.userId, content: "hi there", type: "user" });
    expect(relay.chat.sent[0]!.authorization).toBe(`Bearer ${relay.token}`);
    expect(
      await session().execute<string>("return document.querySelector(\"input[placeholder='Send a message']\").value"),
    ).toBe("");
  });

  it("shows a refused send's reason as a line in the column", async () => {
    relay.chat.sendReply = { status: 403, body: { message: "Banned from this chat" } };
    try {
      await clickOn("input[placeholder='Send a message']");
      await typeKeys("refused");
      await main.key("Return");
      await showsText('Not sent: Failed to send message: { "message": "Banned from this chat" }');
    } finally {
      relay.chat.sendReply = { body: { status: "sent" } };
    }
  });

  it("ends a name too long for a narrow column in an ellipsis, its text wrapped below it", async () => {
    const name = "AnUnusuallyLongSenderNameForOneColumn";
    await session().execute("document.querySelector('article').style.maxWidth = '150px'");
    try {
      chat(2001, "long-name", "short words here", { id: 7001, username: name, slug: "long-name-sender" });
      await showsText("short words here");
      const row = await session().execute<{
        title: string;
        clipped: boolean;
        ellipsis: boolean;
        nameBottom: number;
        textTop: number;
        identityRight: number;
        rowRight: number;
      }>(
        `const rows = [...document.querySelector('[data-testid=chat-list]').querySelectorAll('[data-part=message]')];
         const row = rows.find((r) => r.textContent.includes("short words here"));
         const name = row.querySelector('[data-part=username]');
         const text = row.querySelector('[data-part=text]').getClientRects()[0];
         return {
           title: name.title,
           clipped: name.scrollWidth > name.clientWidth,
           ellipsis: getComputedStyle(name).textOverflow === "ellipsis",
           nameBottom: name.getBoundingClientRect().bottom,
           textTop: text.top,
           identityRight: row.querySelector('[data-part=identity]').getBoundingClientRect().right,
           rowRight: row.getBoundingClientRect().right,
         };`,
      );
      expect(row).toMatchObject({ title: name, clipped: true, ellipsis: true });
      expect(row.textTop).toBeGreaterThanOrEqual(row.nameBottom - 1);
      expect(row.identityRight).toBeLessThanOrEqual(row.rowRight);
    } finally {
      await session().execute("document.querySelector('article').style.maxWidth = ''");
    }
  });

  it("holds a paused column still while a flood past its cap drops the rows above", { timeout: 180_000 }, async () => {
    // The first row at the top of the view, and how far above the view's top it begins.
    const firstVisible = () =>
      session().execute<{ seq: number; offset: number } | null>(
        `const list = document.querySelector('[data-testid=chat-list]');
           const r = list.getBoundingClientRect();
           const row = document.elementFromPoint(r.x + r.width / 2, r.y + 4)?.closest('[data-seq]');
           return row ? { seq: Number(row.dataset.seq), offset: row.getBoundingClientRect().top - r.top } : null;`,
      );
    const flood = startFlood(relay.kick, 200);
    try {
      await waitFor(async () => ((await latestSeq()) > 1200 ? true : undefined), 90_000, "the column past its cap");
      await main.keyDown("alt");
      try {
        await columnPaused();
        await session().execute("document.querySelector('[data-testid=chat-list]').scrollTop -= 1500");
        await twoFrames();
        const before = await firstVisible();
        const sent = flood.sentPerRoom.get("2001")!;
        // Some 300 messages come meanwhile: as many rows leave the front of the log.
        await new Promise((resolve) => setTimeout(resolve, 3000));
        const after = await firstVisible();
        expect(flood.sentPerRoom.get("2001")! - sent).toBeGreaterThan(100);
        expect(after!.seq).toBe(before!.seq);
        expect(Math.abs(after!.offset - before!.offset)).toBeLessThanOrEqual(1);
      } finally {
        await main.keyUp("alt");
      }
    } finally {
      flood.stop();
    }
    await atLatest();
  });

  it(
    "reconnects to a chat service that stops answering without closing, and the column shows the drop and the return",
    { timeout: 120_000 },
    async () => {
      // The first column's lines that begin with `text`.
      const lines = (text: string) =>
        session().execute<number>(
          "return [...document.querySelector('article').querySelectorAll('[data-part=notice]')].filter((n) => n.textContent.startsWith(arguments[0])).length",
          text,
        );
      const more = (text: string, than: number, ms: number) =>
        waitFor(async () => ((await lines(text)) > than ? true : undefined), ms, `another line "${text}"`);
      const [lost, back] = [await lines("Disconnected from Kick chat"), await lines("Reconnected to Kick chat after")];
      // A connection told of a short activity timeout, so that the client's ping comes soon.
      relay.kick.activityTimeoutSeconds = 1;
      relay.kick.closeAll();
      await more("Disconnected from Kick chat", lost, 15_000);
      await more("Reconnected to Kick chat after 5 s", 0, 20_000);
      relay.kick.silent = true;
      const stoppedAt = Date.now();
      try {
        // The ping after 1 s of silence, no pong in 30 s: the client gives the connection up.
        await more("Disconnected from Kick chat", lost + 1, 45_000);
        expect(Date.now() - stoppedAt).toBeGreaterThanOrEqual(30_000);
      } finally {
        relay.kick.silent = false;
        relay.kick.activityTimeoutSeconds = 120;
      }
      await more("Reconnected to Kick chat after", back + 1, 20_000);
      chat(2001, "after-outage", "a line after the outage");
      await showsText("a line after the outage");
    },
  );

  it("opens the New tab page with Ctrl+T from the send box, and cycles tabs with Ctrl+Tab and Ctrl+Shift+Tab", async () => {
    await clickOn("input[placeholder='Send a message']");
    await main.key("ctrl+t");
    await waitForPath(relay.program, "/app/relay/new");
    const visited: string[] = [];
    for (let i = 0; i < 4; i++) {
      await main.key("ctrl+Tab");
      await waitFor(
        async () => ((await path()) !== (visited.at(-1) ?? "/app/relay/new") ? true : undefined),
        5000,
        "the next tab",
      );
      visited.push(await path());
    }
    // The empty tab and the refused channel's tab were shown on the way without breaking anything.
    expect(visited).toEqual(["/app/relay/tab-b", "/app/relay/tab-empty", "/app/relay/tab-refused", "/app/relay/tab-a"]);
    await main.key("ctrl+shift+Tab");
    await waitForPath(relay.program, "/app/relay/tab-refused");
    expect(await chips()).toHaveLength(4);
    await main.key("ctrl+Tab");
    await waitForPath(relay.program, "/app/relay/tab-a");
  });

  it("merges a chip dropped onto another, and keeps the merge in relay.json", async () => {
    const from = centreOf(await rectOf(session(), "[data-tab-id=tab-b]"));
    const to = centreOf(await rectOf(session(), "[data-tab-id=tab-a]"));
    await dragTo("[data-tab-id=tab-b]", from, to);
    // Released once the page took the last move: the chip underneath is marked as the merge target.
    await pageUntil(
      "the chip underneath marked",
      "return document.querySelector('[data-tab-id=tab-a]').classList.contains('ring-2')",
    );
    await main.release();
    await waitFor(async () => ((await chips()).length === 3 ? true : undefined), 5000, "the merge");
    expect(await chips()).toEqual(["tab-b", "tab-empty", "tab-refused"]);
    const file = () => JSON.parse(readFileSync(join(appDataFolder(relay.program.desktop), "relay.json"), "utf8"));
    await waitFor(
      () => (JSON.parse(JSON.parse(file().storage).json).state.tabs.length === 3 ? true : undefined),
      5000,
      "the write",
    );
    const state = JSON.parse(JSON.parse(file().storage).json).state;
    expect(state.tabs[0].channels.map((c: { slug: string }) => c.slug)).toEqual([
      "streamer-3",
      "streamer-1",
      "streamer-2",
    ]);
    expect(state.lastSelectedTab).toBe("tab-b");
  });

  it("searches, adds channels by slug without a token at Kick, refuses a sixth and opens the five as a tab", async () => {
    const requestsBefore = relay.kick.server.requests.length;
    await navigateInPage(relay, "/app/relay/new");
    await waitForPath(relay.program, "/app/relay/new");
    // Focused by the page as it opens. A click to focus it could reach the page after the keys typed next
    // (the web view queues pointer and key events apart) and land where the box was before a chip moved it.
    const box = "input[placeholder='Search for a streamer']";
    await pageUntil("the search box focused", "return document.activeElement?.matches(arguments[0])", box);
    const boxShows = (text: string) =>
      pageUntil(
        `"${text}" in the box`,
        "return document.querySelector(arguments[0]).value === arguments[1]",
        box,
        text,
      );
    await typeKeys("streamer 5");
    // The options shown are those of the whole text only once the page took every key.
    await boxShows("streamer 5");
    await showsText("Streamer 5");
    const search = relay.search.searches.find((entry) => entry.q === "streamer 5")!;
    expect(search.request.path).toContain("q=streamer%205");
    expect(search.request.headers.authorization).toBe(`Bearer ${relay.token}`);
    await main.key("Return");
    await showsText("Streamer5");
    // The next name is typed once the page added the last one: a lookup that ends empties the box.
    for (const n of [6, 7, 8, 9]) {
      await typeKeys(`streamer-${n}`);
      await main.key("Return");
      await showsText(`Streamer${n}`);
    }
    await typeKeys("streamer-10");
    await main.key("Return");
    // A key after the refused Enter: once the page shows it, the Enter was handled, and no lookup runs.
    await main.key("BackSpace");
    await boxShows("streamer-1");
    expect(
      await session().execute<string>(
        "return document.querySelector(\"button.mv-button[class*='bg-brand']\").textContent",
      ),
    ).toBe("Add Channels");
    // The hub looks up each channel it joins by slug too, and may still be at the ones the tab drags before
    // left joined (streamer-1 to -3): only the page's lookups, of the names typed here, count.
    const typed = new Set([5, 6, 7, 8, 9, 10].map((n) => `/api/v2/channels/streamer-${n}`));
    const lookups = relay.kick.server.requests.slice(requestsBefore).filter((request) => typed.has(request.path));
    expect(lookups.map((request) => request.path)).toEqual(
      [5, 6, 7, 8, 9].map((n) => `/api/v2/channels/streamer-${n}`),
    );
    expect(lookups.every((request) => request.headers.authorization === undefined)).toBe(true);
    await clickOn("button.mv-button[class*='bg-brand']");
    await waitFor(async () => ((await chips()).length === 4 ? true : undefined), 5000, "the new tab");
    const created = (await chips())[3]!;
    await waitForPath(relay.program, `/app/relay/${created}`);
    await pageUntil("the five columns", "return document.querySelectorAll('article').length === 5");
  });

  it("moves a column dragged by its header past the others, and keeps the order in relay.json", async () => {
    await navigateInPage(relay, "/app/relay/tab-b");
    await waitForPath(relay.program, "/app/relay/tab-b");
    await pageUntil("the three columns", "return document.querySelectorAll('article header').length === 3");
    const headers = () =>
      session().execute<(Rect & { name: string })[]>(
        "return [...document.querySelectorAll('article header')].map((h) => { const r = h.getBoundingClientRect(); return { name: h.querySelector('.truncate')?.textContent, x: r.x, y: r.y, width: r.width, height: r.height }; })",
      );
    const [first, , last] = await headers();
    expect((await headers()).map(({ name }) => name)).toEqual(["Streamer3", "Streamer1", "Streamer2"]);
    // Pressed beside the name, away from the close button; dropped on the last column's centre.
    const from = { x: Math.round(first!.x + first!.width / 3), y: Math.round(first!.y + first!.height / 2) };
    const to = centreOf(last!);
    await dragTo("article header", from, to);
    // Released once the page took the last move: the columns between give way, the last one too.
    await pageUntil(
      "the last column giving way",
      "const h = document.querySelectorAll('article header')[2]; return h.getBoundingClientRect().x < arguments[0]",
      last!.x - last!.width / 2,
    );
    await main.release();
    await waitFor(
      async () => ((await headers())[0]?.name === "Streamer1" ? true : undefined),
      5000,
      "the columns moved",
    );
    expect((await headers()).map(({ name }) => name)).toEqual(["Streamer1", "Streamer2", "Streamer3"]);
    const stored = () => {
      const file = JSON.parse(readFileSync(join(appDataFolder(relay.program.desktop), "relay.json"), "utf8"));
      const tab = JSON.parse(JSON.parse(file.storage).json).state.tabs[0];
      return tab.channels.map((channel: { slug: string }) => channel.slug).join(" ");
    };
    await waitFor(
      () => (stored() === "streamer-1 streamer-2 streamer-3" ? true : undefined),
      5000,
      "the new order written",
    );
  });
});
