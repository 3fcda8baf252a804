import { afterAll, beforeAll } from "vitest";
import { Launched, type ProgramOptions } from "../../driver/harness";
import { waitFor } from "../../fakes/server/processes";

// Launches the program once for the test file that calls this (inside its describe) and stops it after;
// the accessor gives the running program once the page's bridge is there.
export function programForFile(options: () => ProgramOptions | Promise<ProgramOptions> = () => ({})): () => Launched {
  let launched: Launched | undefined;
  beforeAll(async () => {
    launched = await Launched.program(await options());
    const session = launched.session;
    await waitFor(
      async () =>
        (await session.execute("return document.readyState === 'complete' && !!window.__SABLO__")) ? true : undefined,
      15_000,
      "the page's bridge",
    );
  });
  afterAll(async () => {
    await launched?.stop();
  });
  return () => {
    if (!launched) throw new Error("the program did not start");
    return launched;
  };
}

export type Settled = { ok: true; value: unknown } | { ok: false; error: string };

// Calls the page's bridge as the web UI does and gives how the call settled.
export function invoke(launched: Launched, cmd: string, args: Record<string, unknown> = {}): Promise<Settled> {
  return launched.session.executeAsync(
    `const [cmd, args, done] = arguments;
     window.__SABLO__.invoke(cmd, args).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    cmd,
    args,
  );
}

// Starts a page listener for `event` as the web UI listens; the payloads it receives stay in the page, in
// order, and `received` reads them back.
export async function listen(launched: Launched, event: string): Promise<void> {
  const settled = await launched.session.executeAsync<Settled>(
    `const [event, done] = arguments;
     const bridge = window.__SABLO__;
     const received = (window.__received ??= {});
     received[event] = [];
     const handler = bridge.transformCallback((message) => received[event].push(message.payload));
     bridge.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler })
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    event,
  );
  if (!settled.ok) throw new Error(`listening to ${event}: ${settled.error}`);
}

export function received<T = unknown>(launched: Launched, event: string): Promise<T[]> {
  return launched.session.execute("return window.__received[arguments[0]]", event);
}
