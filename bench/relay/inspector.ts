// A client of WebKit's remote inspector as WEBKIT_INSPECTOR_HTTP_SERVER serves it: the page's target is
// found in the server's listing, its WebSocket speaks the inspector protocol with every command and event
// of the page wrapped in Target messages. It runs scripts in the page the way the WebDriver session does
// (a function body, `arguments`, and for the asynchronous form a last argument that finishes it), so the
// benchmark's page probe runs over either, and it passes on the page's events (the timeline's records).
import { WebSocket } from "ws";
import { waitFor, withTimeout } from "../../fakes/server/processes";

type Listener = (params: Record<string, unknown>) => void;

interface Reply {
  id: number;
  result?: unknown;
  error?: { message: string };
}

// What a script's evaluation gives back.
interface Evaluated {
  result: { value?: unknown; objectId?: string; description?: string };
  wasThrown?: boolean;
}

// The page's socket path in the listing, by the address the target shows.
export function pageSocket(listing: string, origin: string): string | undefined {
  const rows = listing.split("<tr>").slice(1);
  for (const row of rows) {
    const url = row.match(/class="targeturl">([^<]*)</)?.[1];
    const socket = row.match(/'(\/socket\/\d+\/\d+\/WebPage)'/)?.[1];
    if (url?.startsWith(origin) && socket) return socket;
  }
  return undefined;
}

export class InspectorPage {
  private nextId = 0;
  private readonly pending = new Map<number, (reply: Reply) => void>();
  private readonly listeners = new Map<string, Listener[]>();

  private constructor(
    private readonly socket: WebSocket,
    private targetId: string,
    private readonly timeoutMs: number,
  ) {
    socket.on("message", (data) => this.receive(JSON.parse(data.toString()) as Record<string, unknown>));
    socket.on("close", () => {
      for (const settle of this.pending.values()) settle({ id: 0, error: { message: "the inspector closed" } });
      this.pending.clear();
    });
  }

  // Waits for the server at `port` to list a page of `origin`, then attaches to it.
  static async connect(port: number, origin: string, timeoutMs = 20_000): Promise<InspectorPage> {
    const base = `127.0.0.1:${port}`;
    const path = await waitFor(
      async () => pageSocket(await (await fetch(`http://${base}/`)).text(), origin),
      30_000,
      `the inspector's listing of ${origin}`,
    );
    const socket = new WebSocket(`ws://${base}${path}`);
    const target = new Promise<string>((resolve, reject) => {
      socket.on("message", function first(data) {
        const message = JSON.parse(data.toString()) as {
          method?: string;
          params?: { targetInfo?: { targetId: string } };
        };
        if (message.method !== "Target.targetCreated" || !message.params?.targetInfo) return;
        socket.off("message", first);
        resolve(message.params.targetInfo.targetId);
      });
      socket.once("error", reject);
    });
    try {
      return new InspectorPage(socket, await withTimeout(target, timeoutMs, "the inspector's page target"), timeoutMs);
    } catch (error) {
      socket.close();
      throw error;
    }
  }

  // A command to the page; the result, or an exception with the inspector's error.
  async send<T = unknown>(method: string, params: Record<string, unknown> = {}): Promise<T> {
    const id = ++this.nextId;
    const reply = new Promise<Reply>((resolve) => this.pending.set(id, resolve));
    this.socket.send(
      JSON.stringify({
        id,
        method: "Target.sendMessageToTarget",
        params: { targetId: this.targetId, message: JSON.stringify({ id, method, params }) },
      }),
    );
    try {
      const { result, error } = await withTimeout(reply, this.timeoutMs, `the inspector's ${method}`);
      if (error) throw new Error(`${method}: ${error.message}`);
      return result as T;
    } finally {
      this.pending.delete(id);
    }
  }

  on(event: string, listener: Listener): void {
    this.listeners.set(event, [...(this.listeners.get(event) ?? []), listener]);
  }

  off(event: string, listener: Listener): void {
    this.listeners.set(
      event,
      (this.listeners.get(event) ?? []).filter((other) => other !== listener),
    );
  }

  // Runs `script` as a function body; `arguments` holds `args`.
  async execute<T>(script: string, ...args: unknown[]): Promise<T> {
    const evaluated = await this.send<Evaluated>("Runtime.evaluate", {
      expression: `(function () {\n${script}\n}).apply(null, ${JSON.stringify(args)})`,
      returnByValue: true,
    });
    return valueOf<T>(evaluated);
  }

  // The last of `arguments` is the callback that finishes the script with its value.
  async executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    const started = await this.send<Evaluated>("Runtime.evaluate", {
      expression: `new Promise((done) => (function () {\n${script}\n}).apply(null, [...${JSON.stringify(args)}, done]))`,
    });
    const promise = started.result.objectId;
    if (started.wasThrown || !promise) return valueOf<T>(started);
    try {
      return valueOf<T>(
        await this.send<Evaluated>("Runtime.awaitPromise", { promiseObjectId: promise, returnByValue: true }),
      );
    } finally {
      await this.send("Runtime.releaseObject", { objectId: promise }).catch(() => {});
    }
  }

  close(): void {
    this.socket.close();
  }

  private receive(message: Record<string, unknown>): void {
    if (typeof message.id === "number" && message.error) {
      this.pending.get(message.id)?.(message as unknown as Reply);
      return;
    }
    const params = message.params as Record<string, unknown> | undefined;
    // A page that moved to another process goes on in a new target.
    if (message.method === "Target.didCommitProvisionalTarget") {
      this.targetId = params!.newTargetId as string;
      return;
    }
    if (message.method !== "Target.dispatchMessageFromTarget") return;
    const inner = JSON.parse(params!.message as string) as Record<string, unknown>;
    if (typeof inner.id === "number") this.pending.get(inner.id)?.(inner as unknown as Reply);
    else
      for (const listener of this.listeners.get(inner.method as string) ?? [])
        listener(inner.params as Record<string, unknown>);
  }
}

function valueOf<T>({ result, wasThrown }: Evaluated): T {
  if (wasThrown) throw new Error(`the page's script threw: ${result.description ?? "an error"}`);
  return result.value as T;
}
