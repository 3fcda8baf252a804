import { afterEach, describe, expect, it } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { type Deferred, deferred } from "~/test/deferred";
import { installFakeBridge } from "~/test/fake";
import { installFakeCredentials } from "~/test/fakeCredentials";
import { installFakeStore } from "~/test/fakeStore";
import { API, type ScriptedReply, type SentRequest, scriptHttp } from "~/test/scriptedApi";
import { createMVFetch } from "./MVFetch";
import { createTokenStore } from "./TokenStore";

// A store and fetch of their own per case: the token move and the delete generation live for one run.
function setUp(
  token: string | null,
  answer: (request: SentRequest) => ScriptedReply | Promise<ScriptedReply> = () => ({}),
) {
  const fake = installFakeBridge();
  installFakeStore(fake);
  const credentials = installFakeCredentials(fake, token);
  const { sent } = scriptHttp(fake, answer);
  const TokenStore = createTokenStore();
  return { MVFetch: createMVFetch(TokenStore), TokenStore, credentials, sent, API };
}

// Answers each request once the test lets it go; `arrived(name)` settles when the request for "/name" is
// at the server.
function heldAnswers() {
  const requests = new Map<string, { arrived: Deferred<void>; release: Deferred<void> }>();
  const entry = (name: string) => {
    if (!requests.has(name)) requests.set(name, { arrived: deferred(), release: deferred() });
    return requests.get(name)!;
  };
  return {
    answer: async (request: SentRequest) => {
      const name = new URL(request.url).pathname.slice(1);
      entry(name).arrived.resolve();
      await entry(name).release.promise;
      return rotation(`Bearer ${name}`);
    },
    arrived: (name: string) => entry(name).arrived.promise,
    release: (name: string) => entry(name).release.resolve(),
  };
}

const rotation = (value: string): ScriptedReply => ({ headers: [["authorization", value]] });

afterEach(() => installBridge(undefined));

describe("MVFetch", () => {
  it.each([
    ["the API", "https://api.mv.localhost:8443/api/v2/app/me", true],
    ["the API in upper case", "HTTPS://API.MV.LOCALHOST:8443/x", true],
    ["another host below the domain", "https://chat.mv.localhost:8443/x", false],
    ["another port", "https://api.mv.localhost:9443/x", false],
    ["http", "http://api.mv.localhost:8443/x", false],
    ["userinfo", "https://me:pw@api.mv.localhost:8443/x", false],
    ["a userinfo that names the API", "https://api.mv.localhost:8443@evil.test/x", false],
    ["a trailing dot", "https://api.mv.localhost.:8443/x", false],
    ["a lookalike suffix", "https://api.mv.localhost.evil.test:8443/x", false],
    ["an unparseable address", "::not a url", false],
    ["an @ in the path", "https://api.mv.localhost:8443/@evil.test/x", true],
    ["a backslash for the path's slash", "https://api.mv.localhost:8443\\x", true],
    ["a port that only begins as the API's", "https://api.mv.localhost:84430/x", false],
  ])("%s: adds the token and takes a rotation only on the API's origin", async (_, url, api) => {
    const { MVFetch, credentials, sent } = setUp("OLD", () => rotation("Bearer NEW"));
    await MVFetch(url, { headers: { authorization: "Bearer caller", "X-Other": "kept" } });
    expect(sent[0]!.headers.get("authorization")).toBe(api ? "Bearer OLD" : "Bearer caller");
    expect(sent[0]!.headers.get("x-other")).toBe("kept");
    expect(credentials.stored).toBe(api ? "NEW" : "OLD");
  });

  it("sends the caller's headers unchanged while no token is stored", async () => {
    const { MVFetch, sent, API } = setUp(null);
    await MVFetch(`${API}/a`);
    await MVFetch(`${API}/b`, { headers: { Authorization: "Bearer mine" } });
    expect(sent.map((request) => request.headers.get("authorization"))).toEqual([null, "Bearer mine"]);
  });

  it.each([
    [200, undefined, "OLD"],
    [200, "", "OLD"],
    [200, "Bearer NEW", "NEW"],
    [401, "Bearer NEW", "NEW"],
    [500, "Bearer NEW", "NEW"],
    [200, "NEW", "NEW"],
    [200, "bearer NEW", "bearer NEW"],
    [200, "xBearer NEW", "xNEW"],
    [200, "Bearer", "OLD"],
  ])("status %i with authorization %j leaves %j stored", async (status, value, stored) => {
    const { MVFetch, credentials, API } = setUp("OLD", () => ({
      status,
      ...(value !== undefined && rotation(value)),
    }));
    const response = await MVFetch(`${API}/api/v2/app/me`);
    expect(response.status).toBe(status);
    expect(credentials.stored).toBe(stored);
  });

  it("takes no token from a response whose final address is on another origin", async () => {
    const { MVFetch, credentials, API } = setUp("OLD", () => ({
      ...rotation("Bearer NEW"),
      url: "https://files.mv.localhost:8443/x",
    }));
    const response = await MVFetch(`${API}/redirects`);
    expect(response.url).toBe("https://files.mv.localhost:8443/x");
    expect(credentials.stored).toBe("OLD");
  });

  it("fails with the storage's error when the get or the rotation's set fails", async () => {
    const { MVFetch, credentials, sent, API } = setUp("OLD", () => rotation("Bearer NEW"));
    credentials.failing.add("get");
    await expect(MVFetch(`${API}/a`)).rejects.toMatch(/^credential storage error/);
    expect(sent).toHaveLength(0);
    credentials.failing.clear();
    credentials.failing.add("set");
    await expect(MVFetch(`${API}/b`)).rejects.toMatch(/^credential storage error/);
    expect(sent).toHaveLength(1);
    expect(credentials.stored).toBe("OLD");
  });

  it("stores overlapping rotations in the order their responses arrive", async () => {
    const held = heldAnswers();
    const { MVFetch, credentials, sent, API } = setUp("OLD", held.answer);
    const first = MVFetch(`${API}/first`);
    const second = MVFetch(`${API}/second`);
    await Promise.all([held.arrived("first"), held.arrived("second")]);
    held.release("second");
    await second;
    held.release("first");
    await first;
    expect(sent.map((request) => request.headers.get("authorization"))).toEqual(["Bearer OLD", "Bearer OLD"]);
    expect(credentials.stored).toBe("first");
    const third = MVFetch(`${API}/third`);
    await held.arrived("third");
    expect(sent[2]!.headers.get("authorization")).toBe("Bearer first");
    held.release("third");
    await third;
  });

  it("drops a rotation of a request begun before a delete and keeps one begun after it", async () => {
    const held = heldAnswers();
    const { MVFetch, TokenStore, credentials, API } = setUp("OLD", held.answer);
    const late = MVFetch(`${API}/late`);
    await held.arrived("late");
    await TokenStore.delete();
    held.release("late");
    await late;
    expect(credentials.stored).toBeNull();
    const after = MVFetch(`${API}/after`);
    await held.arrived("after");
    held.release("after");
    await after;
    expect(credentials.stored).toBe("after");
  });
});
