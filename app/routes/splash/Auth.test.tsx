// @vitest-environment happy-dom
import { cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createTokenStore, type TokenStoreOf } from "~/lib/auth/TokenStore";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeCredentials } from "~/test/fakeCredentials";
import { installFakeStore } from "~/test/fakeStore";
import { renderStage } from "~/test/renderStage";
import { type ScriptedReply, type SentRequest, scriptHttp } from "~/test/scriptedApi";
import { Changes } from "../../../fakes/server/changes";
import Auth from "./Auth";

// Each case is a run of its own: the program's token store (which the stage, the sign-in and MVFetch use)
// hands every call to the case's store.
let tokens: TokenStoreOf;
vi.mock("~/lib/auth/TokenStore", async (original) => ({
  ...(await original<typeof import("~/lib/auth/TokenStore")>()),
  TokenStore: (await import("~/test/tokenRun")).forwardTo(() => tokens),
}));

const record = { ID: 42, Slug: "streamer", Accounts: [] };
const CODE = "code-4f1c";
// The tokens the API knows.
const ACCEPTED = new Set(["good", "issued"]);
const button = () => screen.queryByRole("button", { name: /Sign in with Moravel/ });
const shown = () => screen.findByRole("button", { name: /Sign in with Moravel/ });

interface Start {
  token?: string | null;
  getFails?: boolean;
  exchange?: ScriptedReply;
}

// The sign-in stage over a fake bridge: "me" answers for an accepted token, the exchange with `exchange`.
function start({ token = null, getFails = false, exchange = { body: '{"token":"issued"}' } }: Start = {}) {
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
  const logged = new Changes();
  const errors = vi.spyOn(console, "error").mockImplementation(() => logged.notify());
  tokens = createTokenStore();
  const stage = renderStage(<Auth />, "/splash/auth");
  const codes = () =>
    sent
      .filter((request) => request.url.endsWith("/validate"))
      .map((request) => /\r\n\r\n(.*)\r\n/.exec(request.body)?.[1]);
  const calls = (cmd: string) => fake.calls.filter((call) => call.cmd === cmd).length;
  // Settles once `count` lines have been logged as errors.
  const untilLogged = (count: number) => logged.until(() => errors.mock.calls.length >= count);
  // A press has done its part once its listener is registered (a link may come before the page has the
  // registration's answer) or its failure logged.
  const press = async () => {
    const [listening, failed] = [calls("plugin:event|listen"), errors.mock.calls.length];
    fireEvent.click(button()!);
    await Promise.race([fake.untilCalled("plugin:event|listen", listening + 1), untilLogged(failed + 1)]);
  };
  // A deep link, as the program delivers it: each listener it reaches takes it at once.
  const link = (payload: unknown) => fake.emit("deep-link://new-url", payload);
  return { fake, credentials, sent, stage, errors, codes, calls, untilLogged, press, link };
}

const failures = (errors: { mock: { calls: unknown[][] } }) => errors.mock.calls.map(([text]) => text);

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  installBridge(undefined);
});

describe("stored sign-in check", () => {
  it("goes on to the signed-in pages with a token the API accepts, never showing the button", async () => {
    const { stage } = start({ token: "good" });
    await stage.untilNavigated();
    expect(stage.navigations()).toEqual(["/app"]);
    expect(stage.router.state.historyAction).toBe("PUSH");
  });

  it.each([
    ["no token", { token: null }, []],
    ["a token the API refuses", { token: "expired" }, []],
    ["an unreadable storage", { token: "good", getFails: true }, ["Auth check failed:"]],
  ])("shows the button with %s", async (_, options: Start, logged) => {
    const { stage, errors } = start(options);
    await shown();
    expect(screen.getByAltText("App Logo")).toBeTruthy();
    // The button comes once the user query has ended, and no navigation follows that.
    expect(stage.navigations()).toEqual([]);
    // The check runs again when the user query ends, so it may log twice.
    expect([...new Set(failures(errors))]).toEqual(logged);
  });
});

describe("sign-in action", () => {
  it("opens the website's sign-in page and exchanges the link's code without a token, then goes on", async () => {
    const { fake, sent, stage, codes, credentials, press, link } = start();
    await shown();
    await press();
    expect(fake.calls.find((call) => call.cmd === "plugin:shell|open")?.args).toEqual({
      path: "https://www.mv.localhost:8443/sign-in/app",
    });
    link([`moravel://signin/${CODE}/second?x=1#f`]);
    // The stage goes on once the exchange has stored the token and the user was fetched with it.
    await stage.untilNavigated();
    expect(stage.navigations()).toEqual(["/app"]);
    expect(codes()).toEqual([CODE]);
    const exchange = sent.find((request) => request.url.endsWith("/validate"))!;
    expect(exchange).toMatchObject({ method: "POST", url: "https://api.mv.localhost:8443/api/v2/app/auth/validate" });
    expect(exchange.headers.has("authorization")).toBe(false);
    expect(credentials.stored).toBe("issued");
  });

  it.each([
    ["another host: skipped", ["moravel://elsewhere/x", `moravel://signin/${CODE}`], [CODE], []],
    ["only other hosts", ["moravel://elsewhere/x"], [], []],
    ["an entry that is no URL first", ["::no url", `moravel://signin/${CODE}`], [], ["Sign in failed:"]],
    ["an entry that is no text", [42, `moravel://signin/${CODE}`], [], ["Sign in failed:"]],
    ["a payload that is not a list", `moravel://signin/${CODE}`, [], ["Sign in failed:"]],
  ])("a deep link with %s", async (_, payload, exchanged, logged) => {
    const { fake, stage, codes, errors, untilLogged, press, link } = start();
    await shown();
    await press();
    link(payload);
    // How the event ends: an exchange moves the stage on, a failure is logged, and links to other hosts
    // alone are skipped while the event is delivered.
    if (exchanged.length > 0) await stage.untilNavigated();
    if (logged.length > 0) await untilLogged(logged.length);
    expect(codes()).toEqual(exchanged);
    expect(failures(errors)).toEqual(logged);
    expect(JSON.stringify(errors.mock.calls.map((call) => String(call[1])))).not.toContain(CODE);
    // The listener went with the first event: once it has let go, a second link reaches nobody.
    await fake.untilCalled("plugin:event|unlisten");
    link([`moravel://signin/${CODE}`]);
    expect(codes()).toEqual(exchanged);
  });
  it.each([
    ["not JSON", { body: `<html>${CODE}</html>` }],
    ["without a token", { body: "{}" }],
    ["with an empty token", { body: '{"token":""}' }],
    ["with a token that is no text", { body: '{"token":7}' }],
  ])("an exchange answer %s stores nothing and keeps the button", async (_, exchange) => {
    const { credentials, errors, stage, untilLogged, press, link } = start({ exchange });
    await shown();
    await press();
    link([`moravel://signin/${CODE}`]);
    // The answer is refused before anything is stored.
    await untilLogged(1);
    expect(failures(errors)).toEqual(["Sign in failed:"]);
    expect(String(errors.mock.calls[0]![1])).not.toContain(CODE);
    expect(credentials.stored).toBeNull();
    expect(stage.navigations()).toEqual([]);
    expect(button()).not.toBeNull();
  });

  it("exchanges the same code once per press made before the link came", async () => {
    const { codes, untilLogged, press, link } = start({ exchange: { body: "{}" } });
    await shown();
    await press();
    await press();
    link([`moravel://signin/${CODE}`]);
    // Each listener's exchange ends with the answer refused.
    await untilLogged(2);
    expect(codes()).toEqual([CODE, CODE]);
  });

  it("logs a browser that cannot be opened and registers no listener", async () => {
    const { fake, errors, press } = start();
    await shown();
    fake.on("plugin:shell|open", () => {
      throw "no handler for https";
    });
    await press();
    // The failure ends the press: a listener would have been registered before it.
    expect(failures(errors)).toEqual(["Sign in failed:"]);
    expect(fake.calls.map((call) => call.cmd)).not.toContain("plugin:event|listen");
  });
});
