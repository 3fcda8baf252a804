import { describe, expect, it } from "vitest";
import { waitFor } from "../../fakes/processes";
import { VERSION } from "./harness";
import { invoke, programForFile } from "./program";

describe("page bridge", () => {
  const program = programForFile();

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

  it("delivers an event that the page emits to the page's listener, payload intact", async () => {
    const payload = { n: 1, text: `quote " backslash \\ </script> ${"\u2028"}` };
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
