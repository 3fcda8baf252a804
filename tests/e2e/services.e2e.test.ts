import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, describe, expect, it } from "vitest";
import { VERSION } from "../../driver/harness";
import { SaveDialog } from "../../driver/x11";
import { CLIPBOARD_READER, NOTIFICATION_SERVER } from "../../fakes/desktop/programs";
import { recordedLines } from "../../fakes/desktop/recorded_lines";
import { SystemBrowser } from "../../fakes/desktop/system_browser";
import { type Certificates, makeCertificates } from "../../fakes/server/certificates";
import { FakeServer } from "../../fakes/server/fake_server";
import { waitFor } from "../../fakes/server/processes";
import { minisign } from "../../fakes/updates/update_server";
import { invoke, programForFile } from "./program";

const run = promisify(execFile);
const FAKE_HOST = "api.mv.localhost";
const RELEASE_HOST = "releases.mv.localhost";

// The shell services of the page, through the real bridge of the real program, with stand-ins where a
// person or another program would answer: a notification server on the test bus, a recording URL
// handler as the desktop's browser, and the save dialog driven at the window level.
describe("shell services", () => {
  let dir: string;
  let certificates: Certificates;
  let fake: FakeServer;
  let browser: SystemBrowser;
  const program = programForFile(async () => {
    dir = mkdtempSync(join(tmpdir(), "sablo-services-"));
    certificates = makeCertificates(dir, [FAKE_HOST, RELEASE_HOST]);
    fake = await FakeServer.start(certificates);
    const pkg = Buffer.alloc(200_000, 7);
    fake.route("GET", "/sablo.tar.gz", { body: pkg, headers: { "content-length": String(pkg.length) } });
    fake.route("GET", "/update.json", {
      body: {
        version: "0.5.0",
        notes: "Fixes",
        pub_date: "2026-12-01T10:00:00Z",
        platforms: Object.fromEntries(
          ["linux-x86_64", "linux-aarch64"].map((platform) => [
            platform,
            {
              url: `${fake.origin(RELEASE_HOST)}/sablo.tar.gz`,
              signature: Buffer.from(minisign(pkg)).toString("base64"),
            },
          ]),
        ),
      },
    });
    fake.route("GET", "/hello", { body: "hello", headers: { "x-dup": "  padded  " } });
    fake.route("GET", "/escape", { status: 302, headers: { location: `${fake.origin("localhost")}/hello` } });
    return {
      windowManager: true,
      // The desktop's browser is in place before the program starts, as on a user's desktop: the start-up
      // check reads GIO's handlers once, and a handler added later reaches GIO only when it notices the change.
      beforeStart: (desktop) => {
        browser = SystemBrowser.install(desktop.folders);
      },
      services: { moravel_api: fake.origin(FAKE_HOST), updater_endpoint: `${fake.origin(RELEASE_HOST)}/update.json` },
      certificates,
    };
  });
  afterAll(async () => {
    await fake?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("store: one name shares its content, saves into the data folder and refuses names that leave it", async () => {
    const rid = await invoke(program(), "plugin:store|load", { path: "e2e.json", options: { autoSave: false } });
    expect(rid).toMatchObject({ ok: true });
    const id = (rid as { value: number }).value;
    expect(await invoke(program(), "plugin:store|load", { path: "e2e.json" })).toEqual({ ok: true, value: id });
    await invoke(program(), "plugin:store|set", { rid: id, key: "storage", value: '{"json":"x"}' });
    expect(await invoke(program(), "plugin:store|save", { rid: id })).toEqual({ ok: true, value: null });
    const file = join(program().desktop.folders.data, "app.moravel.companion", "e2e.json");
    expect(JSON.parse(readFileSync(file, "utf8"))).toEqual({ storage: '{"json":"x"}' });
    expect(await invoke(program(), "plugin:store|load", { path: "../escape.json" })).toEqual({
      ok: false,
      error: "invalid store name: ../escape.json",
    });
  });

  const pageFetch = (url: string) =>
    program().session.executeAsync(
      `const [url, done] = arguments;
       const b = window.__SABLO__;
       b.invoke("plugin:http|fetch", { clientConfig: { method: "GET", url, headers: [["X-Branch", "nightly"]], data: null } })
         .then((rid) => b.invoke("plugin:http|fetch_send", { rid })
           .then((head) => b.invoke("plugin:http|fetch_read_body", { rid }).then((body) => done({ head, body: atob(body) }))))
         .catch((error) => done({ error: String(error) }));`,
      url,
    );

  it("http: reaches an allowed host with trimmed headers, and refuses others and redirect escapes", async () => {
    const got = (await pageFetch(`${fake.origin(FAKE_HOST)}/hello`)) as {
      head: { status: number; headers: [string, string][] };
      body: string;
    };
    expect(got.body).toBe("hello");
    expect(got.head.status).toBe(200);
    expect(got.head.headers).toContainEqual(["x-dup", "padded"]);
    // The boot stages ask this fake for its health meanwhile.
    expect(fake.requests.filter((r) => r.path === "/hello").at(-1)?.headers["x-branch"]).toBe("nightly");

    const plain = `http://${FAKE_HOST}/hello`;
    expect(await pageFetch(plain)).toEqual({ error: `url not allowed on the configured scope: ${plain}` });
    expect(await pageFetch(`${fake.origin(FAKE_HOST)}/escape`)).toEqual({
      error: `url not allowed on the configured scope: ${fake.origin("localhost")}/hello`,
    });
  });

  it("http: a request the page lets go before sending it is closed, and never reaches the host", async () => {
    const url = `${fake.origin(FAKE_HOST)}/let-go`;
    const opened = await invoke(program(), "plugin:http|fetch", {
      clientConfig: { method: "GET", url, headers: [], data: null },
    });
    expect(opened).toMatchObject({ ok: true });
    const rid = (opened as { value: number }).value;
    expect(await invoke(program(), "plugin:resources|close", { rid })).toEqual({ ok: true, value: null });
    expect(await invoke(program(), "plugin:http|fetch_send", { rid })).toEqual({
      ok: false,
      error: `resource id ${rid} is invalid`,
    });
    expect(fake.requests.filter((r) => r.path === "/let-go")).toEqual([]);
  });

  it("shell open: the desktop's handler receives the address; other schemes are refused", async () => {
    const url = "https://moravel.example/sign-in/app";
    expect(await invoke(program(), "plugin:shell|open", { path: url })).toMatchObject({ ok: true });
    // The handler runs on its own; the call is made once and its effect waited for.
    await waitFor(() => (browser.opened().length > 0 ? true : undefined), 10_000, "the recorded address");
    expect(browser.opened()).toEqual([url]);
    expect(await invoke(program(), "plugin:shell|open", { path: "file:///etc/passwd" })).toMatchObject({ ok: false });
  });

  // The server shows plain text (it lists no "body-markup"), so the bodies reach it as they were written.
  it("notification: the plugin and the page's Notification object reach the server as plain text", async () => {
    const record = join(program().desktop.folders.root, "notifications.jsonl");
    const server = program().desktop.spawn("notifications", NOTIFICATION_SERVER, [record], {}, { commandPipes: true });
    expect(await server.readLine(1, 10_000)).toBe("ready");
    const options = { title: "Link Copied", body: "a <b>&</b> b" };
    expect(await invoke(program(), "plugin:notification|notify", { options })).toMatchObject({ ok: true });
    // Our origin is granted from the start, so the page needs no request (which would want a user gesture).
    const permission = await program().session.execute(
      `new Notification("Download Complete", { body: "<i>x</i> has been downloaded successfully" });
       return Notification.permission;`,
    );
    expect(permission).toBe("granted");
    await waitFor(() => (recordedLines(record).length >= 2 ? true : undefined), 10_000, "two notifications");
    expect(recordedLines(record).map((line) => JSON.parse(line))).toEqual([
      { app: "Moravel Sablo", summary: "Link Copied", body: "a <b>&</b> b" },
      { app: "Sablo", summary: "Download Complete", body: "<i>x</i> has been downloaded successfully" },
    ]);
  });

  it("clipboard: another program pastes the text the page wrote", async () => {
    const text = "https://www.moravel.example/music/42 \u00e9\u{1F3B5}";
    expect(await invoke(program(), "plugin:clipboard-manager|write_text", { text })).toEqual({ ok: true, value: null });
    const { stdout } = await run(CLIPBOARD_READER, [], { env: program().desktop.env, timeout: 10_000 });
    expect(stdout).toBe(text);
  });

  it("dialog save: the chosen bare name gets the filter's extension; cancel gives null", async () => {
    // The dialog opens in the home folder, where no file's name starts with this one.
    const target = join(program().desktop.folders.home, "chosen");
    const save = () =>
      program().session.executeAsync(
        `const done = arguments[0];
         window.__SABLO__.invoke("plugin:dialog|save", { options: { title: "Save Video", defaultPath: "AC/DC: live.mp4",
           filters: [{ name: "MP4", extensions: ["mp4"] }] } }).then(done, (e) => done({ error: String(e) }));`,
      );

    const chosen = save();
    const dialog = await SaveDialog.find(program().desktop, "Save Video");
    expect(await dialog.title()).toBe("Save Video");
    await dialog.choose("chosen");
    expect(await chosen).toBe(`${target}.mp4`);

    const cancelled = save();
    await (await SaveDialog.find(program().desktop, "Save Video")).cancel();
    expect(await cancelled).toBeNull();
  });

  it("dialog save: a name that the extension turns into an existing file's is asked about first", async () => {
    const existing = join(program().desktop.folders.home, "existing");
    writeFileSync(`${existing}.mp4`, "an older video");
    const env = program().desktop.env;
    const xdotool = async (...args: string[]) => (await run("xdotool", args, { env, timeout: 10_000 })).stdout.trim();
    let settled = false;
    const chosen = program()
      .session.executeAsync(
        `const done = arguments[0];
         window.__SABLO__.invoke("plugin:dialog|save", { options: { title: "Save Existing", filters: [{ name: "MP4", extensions: ["mp4"] }] } })
           .then(done, (e) => done({ error: String(e) }));`,
      )
      .finally(() => void (settled = true));
    const dialog = await SaveDialog.find(program().desktop, "Save Existing");
    // GTK offers "existing.mp4" for it in its completion list, which would take the click on Save.
    await dialog.typeName("existing");
    await dialog.closeCompletionList();
    const active = () => xdotool("getactivewindow").catch(() => "");
    const question = () =>
      waitFor(
        async () => {
          const now = await active();
          return now !== "" && now !== dialog.id ? now : undefined;
        },
        10_000,
        "the question",
      );

    // Refused: the question goes and the dialog stays, unanswered.
    await dialog.clickSave();
    await question();
    expect(settled).toBe(false);
    await xdotool("key", "Escape");
    await waitFor(async () => ((await active()) === dialog.id ? true : undefined), 10_000, "the save dialog again");
    expect(settled).toBe(false);

    // Accepted: the page gets the existing file's path, and nothing was written to it.
    await dialog.clickSave();
    await question();
    await xdotool("key", "Return");
    expect(await chosen).toBe(`${existing}.mp4`);
    expect(readFileSync(`${existing}.mp4`, "utf8")).toBe("an older video");
  });

  it("updater: checks with the branch header, reports progress in order and refuses a package the built-in key did not sign", async () => {
    const got = (await program().session.executeAsync(
      `const done = arguments[0];
       const b = window.__SABLO__;
       const events = [];
       const channel = b.transformCallback((message) => events.push(message));
       b.invoke("plugin:updater|check", { headers: [["x-branch", "nightly"]] })
         .then((update) => b.invoke("plugin:updater|download_and_install", { rid: update.rid, onEvent: "__CHANNEL__:" + channel })
           .then(() => done({ update, events }), (error) => done({ update, events, error: String(error) })))
         .catch((error) => done({ error: String(error) }));`,
    )) as {
      update: { version: string; currentVersion: string };
      events: { event: string; data?: Record<string, number> }[];
      error: string;
    };
    expect(got.update).toMatchObject({ version: "0.5.0", currentVersion: VERSION });
    expect(fake.requests.find((r) => r.path === "/update.json")?.headers["x-branch"]).toBe("nightly");
    expect(got.events[0]).toEqual({ event: "Started", data: { contentLength: 200_000 } });
    expect(got.events.at(-1)).toEqual({ event: "Finished" });
    const progress = got.events.slice(1, -1);
    expect(progress.every((e) => e.event === "Progress")).toBe(true);
    expect(progress.reduce((sum, e) => sum + (e.data?.chunkLength ?? 0), 0)).toBe(200_000);
    expect(got.error).toMatch(
      /^the package was signed with another key \(key id EFCDAB8967452301, expected [0-9A-F]{16}\)$/,
    );
  });
});
