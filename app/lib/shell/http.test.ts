import { afterEach, describe, expect, it } from "vitest";
import { deferred } from "~/test/deferred";
import { installFakeBridge, type FakeBridge } from "~/test/fake";
import { withTimeout } from "../../../fakes/processes";
import { installBridge } from "./bridge";
import { fromBase64, toBase64 } from "./bytes";
import { fetch } from "./http";

afterEach(() => installBridge(undefined));

const decoder = new TextDecoder();

// The plugin's two forms: a request without a signal is answered whole by fetch, one with a signal is
// opened, then sent and read by its number.
function serve(head: { status: number; headers?: [string, string][] }, body = ""): FakeBridge {
  const answer = {
    status: head.status,
    statusText: "",
    url: "https://api.mv.localhost/final",
    headers: head.headers ?? [],
  };
  const encoded = toBase64(new TextEncoder().encode(body));
  return installFakeBridge()
    .on("plugin:http|fetch", ({ respond }) => (respond === true ? { ...answer, body: encoded } : 7))
    .on("plugin:http|fetch_send", ({ rid }) => ({ ...answer, rid }))
    .on("plugin:http|fetch_read_body", () => encoded);
}

const withAndWithoutSignal = [
  ["without a signal, in one call", undefined, ["plugin:http|fetch"]],
  [
    "with a signal, by its number",
    new AbortController().signal,
    ["plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body"],
  ],
] as const;

describe("http fetch", () => {
  it("sends form data as multipart with its boundary and the caller's headers", async () => {
    const fake = serve({ status: 200 });
    const form = new FormData();
    form.append("verificationCode", "abc123");
    await fetch("https://api.mv.localhost/api/v2/app/auth/validate", {
      method: "post",
      body: form,
      headers: { "X-Branch": "nightly" },
    });
    const config = fake.calls[0].args.clientConfig as { method: string; headers: [string, string][]; data: string };
    expect(config.method).toBe("POST");
    const headers = new Map(config.headers);
    expect(headers.get("x-branch")).toBe("nightly");
    const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(headers.get("content-type") ?? "")?.[1];
    expect(boundary).toBeTruthy();
    const body = decoder.decode(fromBase64(config.data));
    expect(body).toContain(
      `--${boundary}\r\nContent-Disposition: form-data; name="verificationCode"\r\n\r\nabc123\r\n`,
    );
    expect(body.endsWith(`--${boundary}--\r\n`)).toBe(true);
  });

  it("keeps a caller's content type and sends no body for a GET", async () => {
    const fake = serve({ status: 200 });
    await fetch("https://api.mv.localhost/x", {
      method: "PATCH",
      body: "{}",
      headers: { "Content-Type": "application/json" },
    });
    await fetch("https://api.mv.localhost/y");
    const [patch, get] = fake.calls
      .filter((c) => c.cmd === "plugin:http|fetch")
      .map((c) => c.args.clientConfig as { headers: [string, string][]; data: string | null });
    expect(new Map(patch.headers).get("content-type")).toBe("application/json");
    expect(decoder.decode(fromBase64(patch.data!))).toBe("{}");
    expect(get.data).toBeNull();
  });

  it.each(withAndWithoutSignal)(
    "answers a Response with status, headers, final address and body, %s",
    async (_, signal, calls) => {
      const fake = serve(
        {
          status: 401,
          headers: [
            ["authorization", "Bearer t2"],
            ["set-cookie", "a=1"],
          ],
        },
        '{"ok":false}',
      );
      const response = await fetch("https://api.mv.localhost/api/v2/app/me", { signal });
      expect(fake.calls.map((call) => call.cmd)).toEqual(calls);
      expect(response.status).toBe(401);
      expect(response.ok).toBe(false);
      expect(response.url).toBe("https://api.mv.localhost/final");
      expect(response.headers.get("Authorization")).toBe("Bearer t2");
      expect(await response.json()).toEqual({ ok: false });
      serve({ status: 204 });
      expect(await (await fetch("https://api.mv.localhost/z", { signal })).text()).toBe("");
    },
  );

  it.each(withAndWithoutSignal)("rejects with the native refusal, %s", async (_, signal) => {
    installFakeBridge().on("plugin:http|fetch", () => {
      throw "url not allowed on the configured scope: http://evil.test/";
    });
    await expect(fetch("http://evil.test/", { signal })).rejects.toBe(
      "url not allowed on the configured scope: http://evil.test/",
    );
  });

  // Each step is held in the fake until the abort has happened, then let go as the program would answer.
  it.each([
    { held: "plugin:http|fetch", released: "plugin:resources|close" },
    { held: "plugin:http|fetch_send", released: "plugin:http|fetch_cancel" },
    { held: "plugin:http|fetch_read_body", released: "plugin:http|fetch_cancel" },
  ])("an abort while $held is under way rejects with an AbortError and calls $released", async ({ held, released }) => {
    const reached = deferred();
    const hold = deferred();
    const answers: Record<string, unknown> = {
      "plugin:http|fetch": 9,
      "plugin:http|fetch_send": {
        status: 200,
        statusText: "OK",
        url: "https://api.mv.localhost/slow",
        headers: [],
        rid: 9,
      },
      "plugin:http|fetch_read_body": toBase64(new TextEncoder().encode("late")),
    };
    const fake = installFakeBridge();
    for (const [cmd, answer] of Object.entries(answers)) {
      fake.on(cmd, async () => {
        if (cmd !== held) return answer;
        reached.resolve();
        await hold.promise;
        return answer;
      });
    }
    const settled = deferred();
    fake.on(released, () => {
      settled.resolve();
      return null;
    });
    const controller = new AbortController();
    const pending = fetch("https://api.mv.localhost/slow", { signal: controller.signal });
    await withTimeout(reached.promise, 10_000, `the call of ${held}`);
    controller.abort();
    hold.resolve();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    await withTimeout(settled.promise, 10_000, `the call of ${released}`);
    const calls = fake.calls.map((call) => call.cmd);
    expect(fake.calls.find((call) => call.cmd === released)?.args).toEqual({ rid: 9 });
    // A request let go before it was sent is never sent.
    if (held === "plugin:http|fetch") expect(calls).not.toContain("plugin:http|fetch_send");
  });

  it("an abort while the body is serialised sends nothing", async () => {
    const fake = serve({ status: 200 });
    const controller = new AbortController();
    const pending = fetch("https://api.mv.localhost/x", { method: "POST", body: "x", signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.calls).toEqual([]);
  });
});

describe("the fake http plugin", () => {
  it("sends through node's fetch with the plugin's command shapes", async () => {
    const { createServer } = await import("node:http");
    const server = createServer((req, res) =>
      res.writeHead(201, { "x-seen": req.headers["x-a"] ?? "" }).end(`${req.method} ${req.url}`),
    );
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      const { installFakeHttp } = await import("~/test/fakeHttp");
      const { sent } = installFakeHttp(installFakeBridge());
      const port = (server.address() as { port: number }).port;
      const response = await fetch(`http://127.0.0.1:${port}/p?q=1`, {
        method: "PUT",
        headers: { "x-a": "b" },
        body: "x",
      });
      expect([response.status, response.headers.get("x-seen"), await response.text()]).toEqual([
        201,
        "b",
        "PUT /p?q=1",
      ]);
      expect(sent.map((request) => request.method)).toEqual(["PUT"]);
    } finally {
      server.close();
    }
  });
});
