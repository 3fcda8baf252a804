import { describe, expect, it } from "vitest";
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
});
