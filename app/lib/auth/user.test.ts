// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ScriptedReply } from "~/test/scriptedApi";

const record = {
  ID: 42,
  Slug: "streamer",
  Accounts: [
    { Provider: "twitch", Username: "Tw", Slug: "tw" },
    { Provider: "kick", Username: "Streamer", Slug: "streamer" },
  ],
};

async function setUp(token: string | null, answer: (path: string, method: string) => ScriptedReply) {
  vi.resetModules();
  const { installFakeBridge } = await import("~/test/fake");
  const { installFakeStore } = await import("~/test/fakeStore");
  const { installFakeCredentials } = await import("~/test/fakeCredentials");
  const { scriptHttp } = await import("~/test/scriptedApi");
  const fake = installFakeBridge();
  installFakeStore(fake);
  const credentials = installFakeCredentials(fake, token);
  const { sent, untilSent } = scriptHttp(fake, (request) => answer(new URL(request.url).pathname, request.method));
  const client = new QueryClient();
  const user = await import("./user");
  const { logout } = await import("./logout");
  const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
  return { fake, credentials, sent, untilSent, client, wrapper, logout, ...user };
}

afterEach(async () => {
  cleanup();
  (await import("~/lib/shell/bridge")).installBridge(undefined);
});

describe("the user query", () => {
  it.each([
    ["a record", { body: JSON.stringify(record) }, record],
    ["a refused answer", { status: 401, body: JSON.stringify(record) }, "User not found"],
    ["an answer with error", { body: '{"error":"expired"}' }, "User not found"],
    ["an answer that is no object", { body: "null" }, "User not found"],
    ["a body that is not JSON", { body: "<html>" }, /JSON/],
  ])("gives %s", async (_, reply: ScriptedReply, expected) => {
    const { fetchUser } = await setUp("T", () => reply);
    if (typeof expected === "object" && !(expected instanceof RegExp))
      await expect(fetchUser()).resolves.toEqual(expected);
    else await expect(fetchUser()).rejects.toThrow(expected);
  });

  it("fails once without retry when no token is stored, and gives the kick account when the record has one", async () => {
    const { sent, wrapper, useUserAccount } = await setUp(null, () => ({ status: 401 }));
    const noUser = renderHook(() => useUserAccount("kick"), { wrapper });
    await waitFor(() => expect(noUser.result.current.isLoading).toBe(false), { timeout: 10_000 });
    expect(noUser.result.current).toEqual({ isLoading: false, isSuccess: false, account: undefined });
    expect(sent).toHaveLength(1);
    expect(sent[0]!.headers.has("authorization")).toBe(false);
    const again = await setUp("T", () => ({ body: JSON.stringify(record) }));
    const kick = renderHook(() => again.useUserAccount("kick"), { wrapper: again.wrapper });
    await waitFor(() => expect(kick.result.current.isSuccess).toBe(true), { timeout: 10_000 });
    expect(kick.result.current.account).toEqual(record.Accounts[1]);
    const youtube = renderHook(() => again.useUserAccount("youtube"), { wrapper: again.wrapper });
    await waitFor(() => expect(youtube.result.current.isSuccess).toBe(true), { timeout: 10_000 });
    expect(youtube.result.current.account).toBeUndefined();
  });

  it("refreshes every user query, also one that no page shows", async () => {
    const { sent, client, userQuery, refreshUser } = await setUp("T", () => ({ body: JSON.stringify(record) }));
    await client.fetchQuery(userQuery);
    await refreshUser(client);
    expect(sent.map((request) => new URL(request.url).pathname)).toEqual(["/api/v2/app/me", "/api/v2/app/me"]);
  });
});

describe("logout", () => {
  it("on a 2xx answer deletes the token, fetches the user again and returns to the boot stages", async () => {
    const { sent, untilSent, client, userQuery, credentials, logout } = await setUp("T", (path) =>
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
    const { fake, client, credentials, sent, logout } = await setUp("T", () => ({
      status: fault === "refused" ? 401 : 200,
    }));
    if (fault === "failed")
      fake.on("plugin:http|fetch_send", () => Promise.reject("error sending request: connection refused"));
    if (fault === "delete") credentials.failing.add("delete");
    const navigate = vi.fn();
    await logout(client, navigate);
    expect(credentials.stored).toBe("T");
    expect(navigate).not.toHaveBeenCalled();
    expect(sent).toHaveLength(1);
  });
});
