import { createHash } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { VERSION } from "../../driver/harness";
import { makeCertificates } from "../../fakes/server/certificates";
import { FakeServer } from "../../fakes/server/fake_server";
import { waitFor } from "../../fakes/server/processes";
import { invoke, programForFile } from "./program";

const API_HOST = "api.mv.localhost";
// How long the fake API takes to answer a slow call.
const SLOW_MS = 1500;

// Installed in the page: the bridge's messages as posted are kept in window.__posted (their text), so that a
// test can read the page's name and key and post messages of its own beside them.
const WATCH_MESSAGES = `
  const handler = window.webkit.messageHandlers.sablo;
  if (!window.__post) {
    window.__post = handler.postMessage.bind(handler);
    handler.postMessage = (message) => { window.__posted.push(message); return window.__post(message); };
  }
  window.__posted = [];`;

// Installed in the page: within(call, ms, what) settles as the call does, or with a text that names what gave
// no answer, so that a lost answer fails the test by name instead of by a driver's time limit.
const WITHIN = `
  const within = (call, ms, what) => Promise.race([
    call,
    new Promise((settle) => setTimeout(() => settle(what + ": no answer within " + ms + " ms"), ms)),
  ]);`;

// A body whose every byte tells where it stands, so that a part lost, doubled or out of order shows.
function largeBody(mib: number): Buffer {
  const body = Buffer.alloc(mib << 20);
  for (let i = 0; i < body.length; i++) body[i] = (i * 7 + (i >> 16)) & 255;
  return body;
}

describe("page bridge", () => {
  let dir: string;
  let api: FakeServer;
  const program = programForFile(async () => {
    dir = mkdtempSync(join(tmpdir(), "sablo-bridge-"));
    const certificates = makeCertificates(dir, [API_HOST]);
    api = await FakeServer.start(certificates);
    api.route("GET", "/slow", { body: { slow: true }, delayMs: SLOW_MS });
    for (const mib of [5, 20]) api.route("GET", `/large/${mib}`, { body: largeBody(mib) });
    return { services: { moravel_api: api.origin(API_HOST) }, certificates };
  });
  afterAll(async () => {
    await api?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });
  const slowCall = () =>
    `window.__SABLO__.invoke("plugin:http|fetch", {
       clientConfig: { method: "GET", url: ${JSON.stringify(`${api.origin(API_HOST)}/slow`)}, headers: [], data: null },
       respond: true,
     })`;

  it.each([
    { cmd: "plugin:app|version", args: {}, settled: { ok: true, value: VERSION } },
    {
      cmd: "plugin:window|set_title",
      args: { label: "main", value: "other" },
      settled: { ok: false, error: "Command plugin:window|set_title not allowed by ACL" },
    },
    { cmd: "nope", args: {}, settled: { ok: false, error: "Command nope not found" } },
    {
      cmd: "set_appearance",
      args: { appearance: "mica" },
      settled: {
        ok: false,
        error: "invalid args `theme` for command `set_appearance`: command set_appearance missing required key theme",
      },
    },
  ])("$cmd settles with the program's answer", async ({ cmd, args, settled }) => {
    expect(await invoke(program(), cmd, args)).toEqual(settled);
  });

  it.each([
    { what: "a function", made: "{ onEvent: () => 1 }" },
    { what: "a Symbol", made: "{ list: [1, { id: Symbol('x') }] }" },
  ])("a call whose arguments hold $what rejects at once", async ({ what, made }) => {
    const settled = await program().session.executeAsync(
      `const done = arguments[0];
       window.__SABLO__.invoke("plugin:app|version", ${made})
         .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    );
    expect(settled).toEqual({
      ok: false,
      error: `the command's arguments hold ${what}, which cannot cross to the program`,
    });
  });

  it("sends a call's arguments in their JSON form", async () => {
    // Built in the page: what JSON keeps of each value is what the program receives and echoes back.
    const made = `{
      list: [1, undefined, , Number.NaN, -Infinity, "x", [new Date(0)]],
      gone: undefined,
      nested: { at: new Date(86400000), own: { toJSON: (key) => "own " + key }, boxed: new String("s") },
      none: null,
    }`;
    const [echoed, expected] = await program().session.executeAsync<[unknown, unknown]>(
      `const done = arguments[0];
       const payload = ${made};
       const bridge = window.__SABLO__;
       const handler = bridge.transformCallback((message) => done([message.payload, JSON.parse(JSON.stringify(payload))]));
       bridge.invoke("plugin:event|listen", { event: "e2e-json", target: { kind: "Any" }, handler })
         .then(() => bridge.invoke("plugin:event|emit", { event: "e2e-json", payload }))
         .catch((error) => done([String(error), null]));`,
    );
    expect(echoed).toEqual(expected);
    expect(echoed).toMatchObject({ list: [1, null, null, null, null, "x", ["1970-01-01T00:00:00.000Z"]] });
  });

  it.each([
    {
      what: "quotes, a backslash, a script's end",
      payload: { n: 1, text: `quote " backslash \\ </script> ${"\u2028"}` },
    },
    // A backslash, then the text of a surrogate's escape: no lone surrogate, so it must come back unchanged.
    { what: "a backslash before ud83d", payload: { text: "a backslash, then text: \\ud83d", [`key \\udc00`]: 1 } },
  ])("delivers an event that the page emits to the page's listener, payload intact: $what", async ({ payload }) => {
    const message = await program().session.executeAsync(
      `const [payload, done] = arguments;
       const bridge = window.__SABLO__;
       const handler = bridge.transformCallback((message) => done(message));
       bridge.invoke("plugin:event|listen", { event: "e2e-ping", target: { kind: "Any" }, handler })
         .then(() => bridge.invoke("plugin:event|emit", { event: "e2e-ping", payload }))
         .catch((error) => done({ error: String(error) }));`,
      payload,
    );
    expect(message).toMatchObject({ event: "e2e-ping", payload });
  });

  it("delivers the events of three emits made in one turn in the order they were made", async () => {
    const payloads = await program().session.executeAsync<unknown[]>(
      `const done = arguments[0];
       ${WITHIN}
       const bridge = window.__SABLO__;
       const seen = [];
       const all = new Promise((settle) => {
         const handler = bridge.transformCallback((message) => seen.push(message.payload) === 3 && settle(seen));
         bridge.invoke("plugin:event|listen", { event: "e2e-turn", target: { kind: "Any" }, handler }).then(() => {
           for (const n of [1, 2, 3]) bridge.invoke("plugin:event|emit", { event: "e2e-turn", payload: n });
         });
       });
       within(all, 10000, "the three events").then((result) => done(Array.isArray(result) ? result : [result]));`,
    );
    expect(payloads).toEqual([1, 2, 3]);
  });

  // Calls that the worker pool answers, several in flight, cut short by reloads: the answers of a page that
  // has gone go nowhere, and those of the page after it still come. (A reply's objects let go on the worker
  // while the next message came in crashed the web view's process, rarely; the native bridge test makes that
  // order every time.)
  it("sends the calls of one turn in one message and answers each call its own", async () => {
    // The page's messages counted at the handler, as the bridge posts them.
    const [messages, answers] = await program().session.executeAsync<[number, unknown[]]>(
      `const done = arguments[0];
       const handler = window.webkit.messageHandlers.sablo;
       const post = handler.postMessage.bind(handler);
       let messages = 0;
       handler.postMessage = (message) => { messages++; return post(message); };
       const bridge = window.__SABLO__;
       const calls = Array.from({ length: 50 }, (_, i) =>
         i % 2 ? bridge.invoke("plugin:app|version") : bridge.invoke("nope-" + i).catch((error) => String(error)));
       Promise.all(calls).then((answers) => { handler.postMessage = post; done([messages, answers]); });`,
    );
    expect(answers).toEqual(Array.from({ length: 50 }, (_, i) => (i % 2 ? VERSION : `Command nope-${i} not found`)));
    // One message carries the fifty calls; a second waits for the answers the first one's reply missed.
    expect(messages).toBeLessThanOrEqual(3);
  });

  it("settles every call of a turn that holds half of a surrogate pair, and answers a slow call on time after", async () => {
    const [answers, slowMs] = await program().session.executeAsync<[unknown[], number]>(
      `const done = arguments[0];
       const bridge = window.__SABLO__;
       const [high, low, backslash] = [0xd83d, 0xdc00, 92].map((code) => String.fromCharCode(code));
       const calls = [
         bridge.invoke("plugin:app|version"),
         bridge.invoke("plugin:event|emit", { event: "e2e-cut", payload: { title: "cut " + high, ["key " + low]: 1 } }),
         bridge.invoke("plugin:app|version", { note: "a backslash, then text: " + backslash + "ud83d" }),
       ].map((call) => call.then((value) => ({ value }), (error) => ({ error: String(error) })));
       Promise.all(calls).then((answers) => {
         const started = performance.now();
         ${slowCall()}.then(() => done([answers, performance.now() - started]), (error) => done([answers, String(error)]));
       });`,
    );
    expect(answers).toEqual([{ value: VERSION }, { value: null }, { value: VERSION }]);
    // Its answer comes with its own message's reply, not with some later traffic of the page.
    expect(slowMs).toBeGreaterThanOrEqual(SLOW_MS - 50);
    expect(slowMs).toBeLessThan(SLOW_MS + 1500);
  });

  it("refuses a message it cannot read as a whole, and every call of it with the reason", async () => {
    // Written by hand with the page's own key and name: half of a surrogate pair as JSON.stringify writes it.
    const refused = await program().session.executeAsync<string[]>(
      `const done = arguments[0];
       ${WATCH_MESSAGES}
       window.__SABLO__.invoke("plugin:app|version").then(() => {
         const { key, page } = JSON.parse(window.__posted[0]);
         const cut = String.fromCharCode(92) + "ud83d";
         const text = '{"key":' + JSON.stringify(key) + ',"page":"' + page + '","calls":[{"id":900001,"cmd":"plugin:app|version","args":{"t":"' + cut + '"}}]}';
         const broken = window.__post(text).then(() => "answered", (error) => String(error?.message ?? error));
         const keyless = window.__post(JSON.stringify({ page, calls: [{ id: 900002, cmd: "plugin:app|version" }] }))
           .then(() => "answered", (error) => String(error?.message ?? error));
         Promise.all([broken, keyless]).then(done);
       });`,
    );
    expect(refused).toEqual([
      expect.stringMatching(/^the message is not JSON the program can read \(at byte \d+\)$/),
      "the message does not carry the bridge's key",
    ]);
  });

  it("refuses a message nested too deeply as a whole, each of its calls with the reason, and lives", async () => {
    const [calls, posted, after] = await program().session.executeAsync<[string[], string, unknown]>(
      `const done = arguments[0];
       ${WATCH_MESSAGES}
       const bridge = window.__SABLO__;
       const settle = (call) => call.then(() => "answered", (error) => String(error?.message ?? error));
       let nested = [];
       for (let i = 0; i < 200; i++) nested = [nested];
       // One turn, one message: the call beside the deep one is refused with it.
       const calls = [bridge.invoke("plugin:app|version"), bridge.invoke("plugin:app|version", { nested })].map(settle);
       Promise.all(calls).then((refusals) => {
         const { key, page } = JSON.parse(window.__posted[0]);
         // Deeper than the page's own encoder goes, written as text.
         const deep = "[".repeat(100000) + "]".repeat(100000);
         const text = '{"key":' + JSON.stringify(key) + ',"page":"' + page + '","calls":[{"id":900003,"cmd":"plugin:app|version","args":{"a":' + deep + '}}]}';
         settle(window.__post(text)).then((refusal) =>
           bridge.invoke("plugin:app|version").then((version) => done([refusals, refusal, version])));
       });`,
    );
    const reason = "the message is not JSON the program can read (nested too deeply)";
    expect(calls).toEqual([reason, reason]);
    expect(posted).toBe(reason);
    expect(after).toBe(VERSION);
  });

  it("refuses a keyless message that names the page at once, and the page's own answers all reach it", async () => {
    const [keyless, answers] = await program().session.executeAsync<[string, unknown[]]>(
      `const done = arguments[0];
       ${WATCH_MESSAGES}
       const bridge = window.__SABLO__;
       const slow = [${slowCall()}, ${slowCall()}, ${slowCall()}];
       const page = JSON.parse(window.__posted[0] ?? "{}").page;
       const keyless = window.__post(JSON.stringify({ page, calls: [] }))
         .then(() => "answered", (error) => String(error?.message ?? error));
       keyless.then((refusal) =>
         Promise.all([...slow, bridge.invoke("plugin:app|version")].map((call) => call.then((v) => v.status ?? v, String)))
           .then((answers) => done([refusal, answers])));`,
    );
    expect(keyless).toBe("the message does not carry the bridge's key");
    expect(answers).toEqual([200, 200, 200, VERSION]);
  });

  it("answers a quick and a slow call of one turn after a call refused as too large", async () => {
    const [refusal, answers] = await program().session.executeAsync<[string, unknown[]]>(
      `const done = arguments[0];
       ${WITHIN}
       const bridge = window.__SABLO__;
       bridge.invoke("plugin:app|version", { pad: "x".repeat(64 << 20) }).then(() => "answered", String).then((refusal) => {
         const quick = within(bridge.invoke("plugin:app|version"), 10000, "the quick call");
         const slow = within(${slowCall()}.then((answer) => answer.status), ${SLOW_MS + 8000}, "the slow call");
         Promise.all([quick, slow]).then((answers) => done([refusal, answers]), (error) => done([refusal, [String(error)]]));
       });`,
    );
    expect(refusal).toBe("the command's arguments are too large");
    expect(answers).toEqual([VERSION, 200]);
  });

  // A message that large is read on a thread of its own; the one after it must still be run after it.
  it("runs a small call sent just after a 20 MiB message after it", async () => {
    const read = await program().session.executeAsync<string>(
      `const done = arguments[0];
       ${WITHIN}
       const bridge = window.__SABLO__;
       const value = "v".repeat(20 << 20);
       bridge.invoke("plugin:store|load", { path: "e2e-order.json", options: { autoSave: false } }).then((rid) => {
         const write = bridge.invoke("plugin:store|set", { rid, key: "large", value });
         setTimeout(() => {
           const read = bridge.invoke("plugin:store|get", { rid, key: "large" })
             .then(([stored, exists]) => exists ? "stored, " + (stored === value ? "whole" : stored.length + " characters") : "not stored yet");
           within(Promise.all([write, read]).then(([, got]) => got), 12000, "the write and the read").then(done, (error) => done(String(error)));
         }, 0);
       }, (error) => done(String(error)));`,
    );
    expect(read).toBe("stored, whole");
  });

  it("answers every call of a turn of seventy calls of 0.95 MiB each", async () => {
    const [answered, largest] = await program().session.executeAsync<[unknown[], number]>(
      `const done = arguments[0];
       ${WATCH_MESSAGES}
       const bridge = window.__SABLO__;
       const pad = "x".repeat(Math.floor(0.95 * (1 << 20)));
       const calls = Array.from({ length: 70 }, (_, i) => bridge.invoke("plugin:app|version", { i, pad }).catch(String));
       Promise.all(calls).then((answers) =>
         done([[...new Set(answers)], Math.max(...window.__posted.map((message) => message.length))]));`,
    );
    expect(answered).toEqual([VERSION]);
    // Each message kept under the program's cap of 64 MiB.
    expect(largest).toBeLessThan(64 << 20);
  });

  it("brings a response body larger than a reply whole, in one call's answer and read by its number", async () => {
    const bodies = await program().session.executeAsync<string[]>(
      `const [origin, done] = arguments;
       ${WITHIN}
       const bridge = window.__SABLO__;
       const config = (mib) => ({ method: "GET", url: origin + "/large/" + mib, headers: [], data: null });
       const digest = async (base64) => {
         const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
         const hash = await crypto.subtle.digest("SHA-256", bytes);
         return bytes.length + " " + [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, "0")).join("");
       };
       const whole = bridge.invoke("plugin:http|fetch", { clientConfig: config(5), respond: true }).then((a) => digest(a.body));
       const byNumber = bridge.invoke("plugin:http|fetch", { clientConfig: config(20) }).then(async (rid) => {
         await bridge.invoke("plugin:http|fetch_send", { rid });
         return digest(await bridge.invoke("plugin:http|fetch_read_body", { rid }));
       });
       Promise.all([within(whole, 12000, "the 5 MiB body in one answer"), within(byNumber, 12000, "the 20 MiB body by its number")])
         .then(done, (error) => done([String(error)]));`,
      api.origin(API_HOST),
    );
    const expected = (mib: number) => `${mib << 20} ${createHash("sha256").update(largeBody(mib)).digest("hex")}`;
    expect(bodies).toEqual([expected(5), expected(20)]);
  });

  it("keeps answering calls of the worker pool across reloads", async () => {
    const launched = program();
    for (let round = 1; round <= 6; round++) {
      await launched.session.execute(
        `const bridge = window.__SABLO__;
         window.__round = arguments[0];
         const chain = () => bridge.invoke("check_ffmpeg").then(chain, chain);
         for (let i = 0; i < 4; i++) chain();
         setTimeout(() => location.reload(), 150);`,
        round,
      );
      await waitFor(
        async () =>
          (await launched.session.execute(
            "return window.__round === undefined && document.readyState === 'complete' && !!window.__SABLO__",
          ))
            ? true
            : undefined,
        15_000,
        `the page reloaded in round ${round}`,
      );
    }
    expect(await invoke(launched, "check_ffmpeg")).toMatchObject({ ok: true });
    expect(await invoke(launched, "plugin:app|version")).toEqual({ ok: true, value: VERSION });
  });
});
