import type { WebSocketConstructor } from "./types";

// The same fixed delay on every attempt, whether the connection closed at once or after hours.
const RECONNECT_DELAY_MS = 5000;

export interface SocketHandlers {
  open?(): void;
  message?(data: unknown): void;
  // Called with the error event; the close that follows reopens.
  error?(event: unknown): void;
  // A previous connection that could not be closed.
  closeFailed?(error: unknown): void;
  // Each connection's end: a close, or `drop`.
  closed?(): void;
  // The first end after an opening (or of the first attempt), and the opening after it, with the time
  // between the two: what the user is told of an outage, once however many attempts it takes.
  lost?(): void;
  back?(awayMs: number): void;
}

// One WebSocket connection kept up for the whole run: every close opens a new one after the same fixed
// delay, without limit or back-off.
export class ReconnectingSocket {
  private socket: WebSocket | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;
  // When the outage under way began, if one is.
  private lostAt: number | undefined;

  constructor(
    private readonly url: string,
    private readonly Socket: WebSocketConstructor,
    private readonly handlers: SocketHandlers,
  ) {}

  get isOpen(): boolean {
    return this.socket?.readyState === 1;
  }

  // "closed" from a close until the reopening.
  get state(): "opening" | "open" | "closing" | "closed" {
    if (!this.socket) return "closed";
    return (["opening", "open", "closing", "closing"] as const)[this.socket.readyState]!;
  }

  open(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.forgetSocket();
    let socket: WebSocket;
    try {
      socket = new this.Socket(this.url);
    } catch {
      this.scheduleReopen();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.lostAt !== undefined) this.handlers.back?.(Date.now() - this.lostAt);
      this.lostAt = undefined;
      this.handlers.open?.();
    };
    socket.onmessage = (event: MessageEvent) => this.handlers.message?.(event.data);
    socket.onerror = (event: Event) => this.handlers.error?.(event);
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.ended();
    };
  }

  // Gives up a connection that stays open but has gone dead: it is let go (its close reports nothing) and
  // reopened after the same delay as a closed one.
  drop(): void {
    if (!this.socket) return;
    this.forgetSocket();
    this.ended();
  }

  // Sends only while open; otherwise the text is dropped (the lists replayed at the next opening make up for it).
  send(text: string): void {
    if (this.isOpen) this.socket!.send(text);
  }

  close(): void {
    this.socket?.close();
  }

  private forgetSocket(): void {
    const previous = this.socket;
    if (!previous) return;
    this.socket = null;
    try {
      previous.close();
    } catch (error) {
      this.handlers.closeFailed?.(error);
    }
  }

  private ended(): void {
    this.handlers.closed?.();
    if (this.lostAt === undefined) {
      this.lostAt = Date.now();
      this.handlers.lost?.();
    }
    this.scheduleReopen();
  }

  private scheduleReopen(): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.open(), RECONNECT_DELAY_MS);
  }
}
