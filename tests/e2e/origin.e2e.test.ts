import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FakeServer } from "../fakes/fake_server";
import { sabloBuilt } from "./harness";
import { sleep } from "./processes";
import { invoke, programForFile } from "./program";

// A page of another origin that would call the program at once if it ever loaded.
const OTHER_PAGE = `<!doctype html><script>
  window.webkit?.messageHandlers?.sablo?.postMessage({ cmd: "plugin:app|version", args: {} });
</script>`;

describe.skipIf(!sabloBuilt)("pages of other origins", () => {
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

  it("refuses a top-level navigation elsewhere and keeps the page's bridge working", async () => {
    const launched = program();
    await launched.session.execute("location.assign(arguments[0])", `${other.origin()}/page`);
    await sleep(1000);
    expect(await launched.session.currentUrl()).toBe("sablo://localhost/splash/loader");
    expect(other.requests).toEqual([]);
    expect(await invoke(launched, "plugin:app|version")).toEqual({ ok: true, value: "0.4.2" });
  });
});
