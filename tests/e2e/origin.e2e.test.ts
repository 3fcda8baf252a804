import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { VERSION } from "../../driver/harness";
import { FakeServer } from "../../fakes/server/fake_server";
import { waitFor } from "../../fakes/server/processes";
import { invoke, programForFile } from "./program";

// A page of another origin that would call the program at once if it ever loaded.
const OTHER_PAGE = `<!doctype html><script>
  window.webkit?.messageHandlers?.sablo?.postMessage({ cmd: "plugin:app|version", args: {} });
</script>`;

// Runs in the framed page: says first that it runs at all, then reaches for the raw message channel, since
// the bridge object is only in the top frame, and reports what came of the call.
const FRAME_CALL = `
  parent.postMessage({ kind: "ran" }, "*");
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
    const url = `${other.origin()}/page`;
    // The documents' policy refuses the frame's navigation and tells the page so; the frame's load event is
    // no sign, as the frame fires it for its first empty document while it is put in.
    const frame = await program().session.executeAsync<{ url: string | null; blocked: string }>(
      `const [src, done] = arguments;
       const frame = document.createElement("iframe");
       const refused = (event) => {
         if (event.effectiveDirective !== "frame-src") return;
         document.removeEventListener("securitypolicyviolation", refused);
         done({ url: frame.contentDocument ? frame.contentDocument.URL : null, blocked: event.blockedURI });
       };
       document.addEventListener("securitypolicyviolation", refused);
       frame.src = src;
       document.body.append(frame);`,
      url,
    );
    // The frame stays on its empty page of our own origin; the other origin (all that the report names of
    // an address elsewhere) is never asked.
    expect(frame).toEqual({ url: "about:blank", blocked: other.origin() });
    expect(other.requests).toEqual([]);
  });

  it("runs no script in a frame of an opaque origin, so no call comes from it", async () => {
    // A sandboxed srcdoc frame is how a page shows untrusted HTML; it loads without a navigation elsewhere,
    // and its origin is opaque, not ours. The documents' policy lets no frame load and no foreign script run.
    // The web view tells the refusal on its console, which the program writes out under automation; the
    // earlier cases' refusals are there already.
    const refusals = () =>
      program()
        .desktop.readLog("webdriver")
        .match(/Refused to (load|execute)/g)?.length ?? 0;
    const before = refusals();
    await program().session.execute(
      `window.__frameMessages = [];
       window.addEventListener("message", (event) => window.__frameMessages.push(event.data));
       const frame = document.createElement("iframe");
       frame.sandbox = "allow-scripts";
       frame.srcdoc = arguments[0];
       document.body.append(frame);`,
      `<script>${FRAME_CALL}</script>`,
    );
    await waitFor(() => (refusals() > before ? true : undefined), 10_000, "the policy's refusal of the frame");
    expect(await program().session.execute("return window.__frameMessages")).toEqual([]);
    expect(await invoke(program(), "plugin:app|version")).toEqual({ ok: true, value: VERSION });
  });

  it("refuses a top-level navigation elsewhere and keeps the page's bridge working", async () => {
    const launched = program();
    // A navigation the program let go would have the page told to unload as soon as the answer came in. The
    // navigation asks the program when its timer fires; a bridge call made from a timer set after it asks
    // the program's main thread later on the same channel, so its answer comes after the refusal's.
    const unloading = await launched.session.executeAsync<boolean>(
      `const [url, done] = arguments;
       let unloading = false;
       const unload = () => (unloading = true);
       addEventListener("beforeunload", unload);
       location.assign(url);
       setTimeout(() =>
         window.__SABLO__.invoke("plugin:app|version").finally(() => {
           removeEventListener("beforeunload", unload);
           done(unloading);
         }), 0);`,
      `${other.origin()}/page`,
    );
    expect(unloading).toBe(false);
    expect(await launched.session.currentUrl()).toBe("sablo://localhost/splash/loader");
    expect(other.requests).toEqual([]);
    expect(await invoke(launched, "plugin:app|version")).toEqual({ ok: true, value: VERSION });
  });
});
