// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { installFakeBridge } from "~/test/fake";
import { installFakeCredentials } from "~/test/fakeCredentials";
import { installFakeStore } from "~/test/fakeStore";
import { renderObservedHook } from "~/test/renderObservedHook";
import { type ScriptedReply, scriptHttp } from "~/test/scriptedApi";
import { logout } from "./logout";
import { createTokenStore, type TokenStoreOf } from "./TokenStore";
import { fetchUser, refreshUser, userQuery, useUserAccount } from "./user";

// Each case is a run of its own: the program's token store (which MVFetch uses) hands every call to the
// case's store.
let tokens: TokenStoreOf;
vi.mock("./TokenStore", async (original) => ({
  ...(await original<typeof import("./TokenStore")>()),
  TokenStore: (await import("~/test/tokenRun")).forwardTo(() => tokens),
}));

const record = {
  ID: 42,
  Slug: "streamer",
  Accounts: [
    { Provider: "twitch", Username: "Tw", Slug: "tw" },
    { Provider: "kick", Username: "Streamer", Slug: "streamer" },
  ],
};

function setUp(token: string | null, answer: (path: string, method: string) => ScriptedReply | Promise<ScriptedReply>) {
  const fake = installFakeBridge();
  installFakeStore(fake);
  const credentials = installFakeCredentials(fake, token);
  const { sent, untilSent } = scriptHttp(fake, (request) => answer(new URL(request.url).pathname, request.method));
  tokens = createTokenStore();
  const client = new QueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
  return { fake, credentials, sent, untilSent, client, wrapper };
}

afterEach(() => {
  cleanup();
  installBridge(undefined);
});

describe("the user query", () => {
  it.each([
    ["a record", { body: JSON.stringify(record) }, record],
    ["a refused answer", { status: 401, body: JSON.stringify(record) }, "User not found"],
    ["an answer with error", { body: '{"error":"expired"}' }, "User not found"],
    ["an answer that is no object", { body: "null" }, "User not found"],
    ["a body that is not JSON", { body: "<html>" }, /JSON/],
  ])("gives %s", async (_, reply: ScriptedReply, expected) => {
    setUp("T", () => reply);
    if (typeof expected === "object" && !(expected instanceof RegExp))
      await expect(fetchUser()).resolves.toEqual(expected);
    else await expect(fetchUser()).rejects.toThrow(expected);
  });

  it("fails once without retry when no token is stored, and gives the kick account when the record has one", async () => {
    const { sent, wrapper } = setUp(null, () => ({ status: 401 }));
    const noUser = renderObservedHook(() => useUserAccount("kick"), { wrapper });
    // A retry would keep the query loading, one second after the first failure.
    await noUser.until((state) => !state.isLoading);
    expect(noUser.result.current).toEqual({ isLoading: false, isSuccess: false, account: undefined });
    expect(sent).toHaveLength(1);
    expect(sent[0]!.headers.has("authorization")).toBe(false);
    const again = setUp("T", () => ({ body: JSON.stringify(record) }));
    const kick = renderObservedHook(() => useUserAccount("kick"), { wrapper: again.wrapper });
    await kick.until((state) => state.isSuccess);
    expect(kick.result.current.account).toEqual(record.Accounts[1]);
    const youtube = renderObservedHook(() => useUserAccount("youtube"), { wrapper: again.wrapper });
    await youtube.until((state) => state.isSuccess);
    expect(youtube.result.current.account).toBeUndefined();
  });

  it("refreshes every user query, also one that no page shows", async () => {
    const { sent, client } = setUp("T", () => ({ body: JSON.stringify(record) }));
    await client.fetchQuery(userQuery);
    await refreshUser(client);
    expect(sent.map((request) => new URL(request.url).pathname)).toEqual(["/api/v2/app/me", "/api/v2/app/me"]);
  });
});

describe("logout", () => {
  it("on a 2xx answer deletes the token, fetches the user again and returns to the boot stages", async () => {
    const { sent, untilSent, client, credentials } = setUp("T", (path) =>
      path.endsWith("/logout") ? { status: 204 } : { body: JSON.stringify(record) },
    );
    await client.fetchQuery(userQuery);
    const navigate = vi.fn();
    await logout(client, navigate);
    expect(credentials.stored).toBeNull();
    expect(navigate.mock.calls).toEqual([["/splash/loader"]]);
    await untilSent(3);
    expect(sent).toHaveLength(3);
    expect(sent[1]).toMatchObject({ method: "POST", url: "https://api.mv.localhost:8443/api/v2/app/auth/logout" });
    expect(sent[1]!.headers.get("authorization")).toBe("Bearer T");
    expect(sent[2]!.headers.has("authorization")).toBe(false);
  });

  it.each([
    ["a refused answer", "refused"],
    ["a failed request", "failed"],
    ["a failed delete", "delete"],
  ])("changes nothing after %s", async (_, fault) => {
    const { client, credentials, sent } = setUp("T", () =>
      fault === "failed"
        ? Promise.reject("error sending request: connection refused")
        : { status: fault === "refused" ? 401 : 200 },
    );
    if (fault === "delete") credentials.failing.add("delete");
    const navigate = vi.fn();
    await logout(client, navigate);
    expect(credentials.stored).toBe("T");
    expect(navigate).not.toHaveBeenCalled();
    expect(sent).toHaveLength(1);
  });
});
