// The hub's diagnostic lines: warnings and errors only, each under a fixed prefix, to the web view's console.

export interface ChatLogSink {
  warn(line: string): void;
  error(line: string): void;
}

export class ChatLog {
  constructor(private readonly sink: ChatLogSink = console) {}

  warn(text: string): void {
    this.sink.warn(`[WARN] ${text}`);
  }

  error(text: string): void {
    this.sink.error(`[ERROR] ${text}`);
  }
}
