// @vitest-environment happy-dom
import { act, cleanup, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "~/lib/shell/bridge";
import { checkHealth, healthRetryDelay } from "~/routes/splash/checkHealth";
import { installFakeBridge } from "~/test/fake";
import { renderStage } from "~/test/renderStage";
import { type ScriptedReply, scriptHttp } from "~/test/scriptedApi";
import SystemHealth from "./SystemHealth";

const refused = "error sending request: connection refused";

function api(answer: () => ScriptedReply) {
  const fake = installFakeBridge();
  return scriptHttp(fake, () => {
    const reply = answer();
    if (reply.status === 0) throw refused;
    return reply;
  });
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  installBridge(undefined);
});

describe("health", () => {
  it.each([
    ["both true", { body: '{"db":true,"redis":1}' }, true],
    ["both true with status 503", { status: 503, body: '{"db":true,"redis":true}' }, true],
    ["redis false with status 200", { body: '{"db":true,"redis":false}' }, false],
    ["db missing", { body: '{"redis":true}' }, false],
    ["not an object", { body: "null" }, false],
    ["not JSON", { body: "<html>down</html>" }, false],
    ["a refused connection", { status: 0 }, false],
  ])("health answer: %s", async (_, reply, healthy) => {
    const { sent } = api(() => reply);
    const result = checkHealth();
    if (healthy) await expect(result).resolves.toBe(true);
    else await expect(result).rejects.toBeTruthy();
    expect(sent[0]).toMatchObject({ method: "GET", url: "https://api.mv.localhost:8443/api/v1/global/health" });
    expect(sent[0]!.headers.has("authorization")).toBe(false);
  });

  it("answers an unhealthy server with its own text", async () => {
    api(() => ({ body: '{"db":true,"redis":false}' }));
    await expect(checkHealth()).rejects.toThrow(/^Moravel server health check failed$/);
  });

  it.each([
    [0, 1000],
    [1, 2000],
    [2, 4000],
    [3, 8000],
    [4, 10_000],
    [12, 10_000],
  ])("waits before retry %i for %i ms", (n, ms) => {
    expect(healthRetryDelay(n)).toBe(ms);
  });

  it("shows the failure text from the first failure on, retries by itself and then goes on", async () => {
    vi.useFakeTimers();
    const replies: ScriptedReply[] = [
      { status: 0 },
      { body: '{"db":true,"redis":false}' },
      { body: '{"db":true,"redis":true}' },
    ];
    const { sent } = api(() => replies.shift()!);
    const stage = renderStage(<SystemHealth />, "/splash/loader");
    const text = () => screen.getByRole("heading").textContent;
    expect(text()).toBe("Checking system health");
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(text()).toBe("Health check failed... retrying");
    await act(() => vi.advanceTimersByTimeAsync(999));
    expect(sent).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(sent).toHaveLength(2);
    expect(text()).toBe("Health check failed... retrying");
    // The third answer is healthy: once the query holds it, the query tells the stage on its next timer
    // (set while the clock moved, so a millisecond on) and the stage goes on.
    const healthy = new Promise<void>((resolve) =>
      stage.client.getQueryCache().subscribe(({ query }) => {
        if (query.state.status === "success") resolve();
      }),
    );
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(sent).toHaveLength(3);
    await healthy;
    await act(() => vi.advanceTimersByTimeAsync(1));
    await stage.untilNavigated();
    expect(stage.navigations()).toEqual(["/splash/update"]);
  });
});
