import { afterEach, describe, expect, it } from "vitest";
import { deferred } from "~/test/deferred";
import { installFakeBridge, type FakeBridge } from "~/test/fake";
import { withTimeout } from "../../../fakes/server/processes";
import { installBridge } from "./bridge";
import { fromBase64, toBase64 } from "./bytes";
import { fetch } from "./http";

afterEach(() => installBridge(undefined));

const decoder = new TextDecoder();

// Every request is answered whole by fetch; one under a signal carries an abort key.
function serve(head: { status: number; headers?: [string, string][] }, body = ""): FakeBridge {
  const answer = {
    status: head.status,
    statusText: "",
    url: "https://api.mv.localhost/final",
    headers: head.headers ?? [],
  };
  const encoded = toBase64(new TextEncoder().encode(body));
  return installFakeBridge().on("plugin:http|fetch", () => ({ ...answer, body: encoded }));
}

const withAndWithoutSignal = [
  ["without a signal", undefined],
  ["with a signal", new AbortController().signal],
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
    async (_, signal) => {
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
      expect(fake.calls.map((call) => call.cmd)).toEqual(["plugin:http|fetch"]);
      expect(fake.calls[0].args.respond).toBe(true);
      expect(typeof fake.calls[0].args.abort).toBe(signal ? "string" : "undefined");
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

  // The request is held in the fake until the abort has happened, then answered as the program would.
  it("an abort while the request is under way rejects with an AbortError and cancels it by its key", async () => {
    const reached = deferred();
    const hold = deferred();
    const fake = installFakeBridge().on("plugin:http|fetch", async () => {
      reached.resolve();
      await hold.promise;
      return { status: 200, statusText: "OK", url: "https://api.mv.localhost/slow", headers: [], body: "" };
    });
    const settled = deferred();
    fake.on("plugin:http|fetch_cancel", () => {
      settled.resolve();
      return null;
    });
    const controller = new AbortController();
    const pending = fetch("https://api.mv.localhost/slow", { signal: controller.signal });
    await withTimeout(reached.promise, 10_000, "the call of plugin:http|fetch");
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    await withTimeout(settled.promise, 10_000, "the call of plugin:http|fetch_cancel");
    hold.resolve();
    const key = fake.calls[0].args.abort;
    expect(fake.calls.find((call) => call.cmd === "plugin:http|fetch_cancel")?.args).toEqual({ abort: key });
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
