// A small W3C WebDriver client for WebKitWebDriver: only the commands the tests use. Every request has a
// bounded time; a WebDriver error becomes an exception with the driver's error code and message.

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export interface BrowserOptions {
  binary: string;
  args: string[];
}

// A found element as WebDriver passes it: usable directly as a script argument.
export type ElementRef = { readonly [ELEMENT_KEY]: string };

export interface WindowRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(`${code}: ${message}`);
  }
}

async function request(url: string, method: string, body: unknown, timeoutMs: number): Promise<unknown> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const reply = (await response.json()) as { value: unknown };
  // Only the status tells an error: a script's own value may well have an `error` member.
  if (!response.ok) {
    const value = reply.value as { error?: string; message?: string } | null;
    throw new WebDriverError(value?.error ?? String(response.status), value?.message ?? "");
  }
  return reply.value;
}

export class WebDriver {
  constructor(readonly baseUrl: string) {}

  async ready(): Promise<boolean> {
    const status = (await request(`${this.baseUrl}/status`, "GET", undefined, 2000)) as { ready?: boolean };
    return status.ready === true;
  }

  // Starts the browser given by `webkitgtk:browserOptions` and attaches to it.
  async newSession(browser: BrowserOptions, timeoutMs = 30_000): Promise<Session> {
    const capabilities = { alwaysMatch: { "webkitgtk:browserOptions": browser } };
    const value = (await request(`${this.baseUrl}/session`, "POST", { capabilities }, timeoutMs)) as {
      sessionId: string;
    };
    return new Session(`${this.baseUrl}/session/${value.sessionId}`);
  }
}

// What a benchmark needs of a page: its scripts run, as a session or the remote inspector runs them.
export type PageScripts = Pick<Session, "execute" | "executeAsync">;

export class Session {
  constructor(
    readonly url: string,
    private readonly timeoutMs = 20_000,
  ) {}

  private call<T>(method: string, path: string, body?: unknown): Promise<T> {
    return request(`${this.url}${path}`, method, body, this.timeoutMs) as Promise<T>;
  }

  navigateTo(url: string): Promise<null> {
    return this.call("POST", "/url", { url });
  }

  currentUrl(): Promise<string> {
    return this.call("GET", "/url");
  }

  title(): Promise<string> {
    return this.call("GET", "/title");
  }

  windowRect(): Promise<WindowRect> {
    return this.call("GET", "/window/rect");
  }

  setWindowRect(rect: Partial<WindowRect>): Promise<WindowRect> {
    return this.call("POST", "/window/rect", rect);
  }

  findElement(css: string): Promise<ElementRef> {
    return this.call("POST", "/element", { using: "css selector", value: css });
  }

  elementText(element: ElementRef): Promise<string> {
    return this.call("GET", `/element/${element[ELEMENT_KEY]}/text`);
  }

  // Runs `script` as a function body; `arguments` holds `args`.
  execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.call("POST", "/execute/sync", { script, args });
  }

  // The last of `arguments` is the callback that finishes the script with its value.
  executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.call("POST", "/execute/async", { script, args });
  }

  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.call<string>("GET", "/screenshot"), "base64");
  }

  // Ends the session; the driver closes the browser.
  async delete(): Promise<void> {
    await this.call("DELETE", "");
  }
}
