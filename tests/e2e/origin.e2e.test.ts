import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FakeServer } from "../fakes/fake_server";
import { sleep } from "./processes";
import { VERSION } from "./harness";
import { invoke, programForFile } from "./program";

// A page of another origin that would call the program at once if it ever loaded.
const OTHER_PAGE = `<!doctype html><script>
  window.webkit?.messageHandlers?.sablo?.postMessage({ cmd: "plugin:app|version", args: {} });
</script>`;

// Runs in the framed page: reaches for the raw message channel, since the bridge object is only in the top
// frame, and reports what came of the call.
const FRAME_CALL = `
  const channel = window.webkit?.messageHandlers?.sablo;
  const report = (message) => parent.postMessage(message, "*");
  if (!channel) report({ kind: "no channel" });
  else channel.postMessage({ cmd: "plugin:app|version", args: {} })
    .then((envelope) => report({ kind: "answered", envelope }), (error) => report({ kind: "rejected", error: String(error) }));
`;

describe("pages of other origins", () => {
  let other: FakeServer;
  beforeAll(async () => {
    other = await FakeServer.start();
    other.route("GET", "/page", { headers: { "content-type": "text/html" }, body: OTHER_PAGE });
  });
  afterAll(() => other?.close());
  const program = programForFile();

  it("refuses to navigate an iframe to another origin", async () => {
    const frame = await program().session.executeAsync<{ url: string | null }>(
      `const [src, done] = arguments;
       const frame = document.createElement("iframe");
       frame.src = src;
       document.body.append(frame);
       setTimeout(() => done({ url: frame.contentDocument ? frame.contentDocument.URL : null }), 1000);`,
      `${other.origin()}/page`,
    );
    // The frame stays on its empty page of our own origin; the other origin is never asked.
    expect(frame.url).toBe("about:blank");
    expect(other.requests).toEqual([]);
  });

  it("refuses calls from a frame of an opaque origin, which loads without a navigation elsewhere", async () => {
    // A sandboxed srcdoc frame is how a page shows untrusted HTML; its origin is opaque, not ours.
    const outcome = await program().session.executeAsync<{ kind: string; envelope?: unknown }>(
      `const done = arguments[0];
       window.addEventListener("message", (event) => done(event.data));
       const frame = document.createElement("iframe");
       frame.sandbox = "allow-scripts";
       frame.srcdoc = ${JSON.stringify(`<script>${FRAME_CALL}</script>`)};
       document.body.append(frame);
       setTimeout(() => done({ kind: "no answer" }), 3000);`,
    );
    // The frame reaches the channel and the program answers it, with the refusal: not a call that got lost.
    expect(outcome).toEqual({
      kind: "answered",
      envelope: { ok: false, error: "Command plugin:app|version not allowed by ACL" },
    });
    expect(await invoke(program(), "plugin:app|version")).toEqual({ ok: true, value: VERSION });
  });

  it("refuses a top-level navigation elsewhere and keeps the page's bridge working", async () => {
    const launched = program();
    await launched.session.execute("location.assign(arguments[0])", `${other.origin()}/page`);
    await sleep(1000);
    expect(await launched.session.currentUrl()).toBe("sablo://localhost/splash/loader");
    expect(other.requests).toEqual([]);
    expect(await invoke(launched, "plugin:app|version")).toEqual({ ok: true, value: VERSION });
  });
});
