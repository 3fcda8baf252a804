// @vitest-environment happy-dom
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ScriptedReply, SentRequest } from "~/test/scriptedApi";
import { installBridge } from "~/lib/shell/bridge";

const record = { ID: 42, Slug: "streamer", Accounts: [] };
const CODE = "code-4f1c";
// The tokens the API knows.
const ACCEPTED = new Set(["good", "issued"]);
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const button = () => screen.queryByRole("button", { name: /Sign in with Moravel/ });

interface Start {
  token?: string | null;
  getFails?: boolean;
  exchange?: ScriptedReply;
}

// The sign-in stage over a fake bridge: "me" answers for an accepted token, the exchange with `exchange`.
async function start({ token = null, getFails = false, exchange = { body: '{"token":"issued"}' } }: Start = {}) {
  vi.resetModules();
  const { installFakeBridge } = await import("~/test/fake");
  const { installFakeStore } = await import("~/test/fakeStore");
  const { installFakeCredentials } = await import("~/test/fakeCredentials");
  const { scriptHttp } = await import("~/test/scriptedApi");
  const fake = installFakeBridge();
  fake.services.moravel_website = "https://www.mv.localhost:8443";
  installFakeStore(fake);
  const credentials = installFakeCredentials(fake, token);
  if (getFails) credentials.failing.add("get");
  const answer = (request: SentRequest): ScriptedReply => {
    if (request.url.endsWith("/validate")) return exchange;
    const bearer = request.headers.get("authorization")?.replace("Bearer ", "") ?? "";
    return ACCEPTED.has(bearer) ? { body: JSON.stringify(record) } : { status: 401 };
  };
  const { sent } = scriptHttp(fake, answer);
  fake.on("plugin:shell|open", () => null);
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  const { default: Auth } = await import("./Auth");
  const { renderStage } = await import("~/test/renderStage");
  const stage = renderStage(<Auth />, "/splash/auth");
  await vi.waitFor(() => expect(button() ?? stage.navigations()[0]).toBeTruthy(), { timeout: 10_000 });
  const codes = () =>
    sent
      .filter((request) => request.url.endsWith("/validate"))
      .map((request) => /\r\n\r\n(.*)\r\n/.exec(request.body)?.[1]);
  const press = async () => {
    fireEvent.click(button()!);
    await settle();
  };
  const link = async (payload: unknown) => {
    fake.emit("deep-link://new-url", payload);
    for (let i = 0; i < 5; i++) await settle();
  };
  return { fake, credentials, sent, stage, errors, codes, press, link };
}

const failures = (errors: { mock: { calls: unknown[][] } }) => errors.mock.calls.map(([text]) => text);

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  installBridge(undefined);
});

describe("stored sign-in check", () => {
  it("goes on to the signed-in pages with a token the API accepts, never showing the button", async () => {
    const { stage } = await start({ token: "good" });
    expect(stage.navigations()).toEqual(["/app"]);
    expect(stage.router.state.historyAction).toBe("PUSH");
  });

  it.each([
    ["no token", { token: null }, []],
    ["a token the API refuses", { token: "expired" }, []],
    ["an unreadable storage", { token: "good", getFails: true }, ["Auth check failed:"]],
  ])("shows the button with %s", async (_, options: Start, logged) => {
    const { stage, errors } = await start(options);
    expect(screen.getByAltText("App Logo")).toBeTruthy();
    expect(stage.navigations()).toEqual([]);
    // The check runs again when the user query ends, so it may log twice.
    expect([...new Set(failures(errors))]).toEqual(logged);
  });
});

describe("sign-in action", () => {
  it("opens the website's sign-in page and exchanges the link's code without a token, then goes on", async () => {
    const { fake, sent, stage, codes, credentials, press, link } = await start();
    await press();
    expect(fake.calls.find((call) => call.cmd === "plugin:shell|open")?.args).toEqual({
      path: "https://www.mv.localhost:8443/sign-in/app",
    });
    await link([`moravel://signin/${CODE}/second?x=1#f`]);
    expect(codes()).toEqual([CODE]);
    const exchange = sent.find((request) => request.url.endsWith("/validate"))!;
    expect(exchange).toMatchObject({ method: "POST", url: "https://api.mv.localhost:8443/api/v2/app/auth/validate" });
    expect(exchange.headers.has("authorization")).toBe(false);
    expect(credentials.stored).toBe("issued");
    await vi.waitFor(() => expect(stage.navigations()).toEqual(["/app"]), { timeout: 10_000 });
  });

  it.each([
    ["another host: skipped", ["moravel://elsewhere/x", `moravel://signin/${CODE}`], [CODE], []],
    ["only other hosts", ["moravel://elsewhere/x"], [], []],
    ["an entry that is no URL first", ["::no url", `moravel://signin/${CODE}`], [], ["Sign in failed:"]],
    ["an entry that is no text", [42, `moravel://signin/${CODE}`], [], ["Sign in failed:"]],
    ["a payload that is not a list", `moravel://signin/${CODE}`, [], ["Sign in failed:"]],
  ])("a deep link with %s", async (_, payload, exchanged, logged) => {
    const { codes, errors, press, link } = await start();
    await press();
    await link(payload);
    expect(codes()).toEqual(exchanged);
    expect(failures(errors)).toEqual(logged);
    expect(JSON.stringify(errors.mock.calls.map((call) => String(call[1])))).not.toContain(CODE);
    // The listener went with the first event.
    await link([`moravel://signin/${CODE}`]);
    expect(codes()).toEqual(exchanged);
  });

  it.each([
    ["not JSON", { body: `<html>${CODE}</html>` }],
    ["without a token", { body: "{}" }],
    ["with an empty token", { body: '{"token":""}' }],
    ["with a token that is no text", { body: '{"token":7}' }],
  ])("an exchange answer %s stores nothing and keeps the button", async (_, exchange) => {
    const { credentials, errors, stage, press, link } = await start({ exchange });
    await press();
    await link([`moravel://signin/${CODE}`]);
    expect(failures(errors)).toEqual(["Sign in failed:"]);
    expect(String(errors.mock.calls[0]![1])).not.toContain(CODE);
    expect(credentials.stored).toBeNull();
    expect(stage.navigations()).toEqual([]);
    expect(button()).not.toBeNull();
  });

  it("exchanges the same code once per press made before the link came", async () => {
    const { codes, press, link } = await start({ exchange: { body: "{}" } });
    await press();
    await press();
    await link([`moravel://signin/${CODE}`]);
    expect(codes()).toEqual([CODE, CODE]);
  });

  it("logs a browser that cannot be opened and registers no listener", async () => {
    const { fake, errors, press } = await start();
    fake.on("plugin:shell|open", () => {
      throw "no handler for https";
    });
    await press();
    expect(failures(errors)).toEqual(["Sign in failed:"]);
    expect(fake.calls.map((call) => call.cmd)).not.toContain("plugin:event|listen");
  });
});
