import type { ConnectionChange } from "~/features/relay/hub/ChannelListeners";

// What a column says of its connection and of a send that failed.

const PLATFORM_NAMES: Record<string, string> = { kick: "Kick", twitch: "Twitch" };
const MAX_REASON = 200;

// "45 s", "1 min 9 s", "2 h 5 min".
export function awayText(ms: number): string {
  const seconds = Math.max(1, Math.round(ms / 1000));
  if (seconds < 60) return `${seconds} s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes} min ${seconds % 60} s`;
  return `${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

export function connectionText(platform: string, change: ConnectionChange): string {
  const chat = `${PLATFORM_NAMES[platform] ?? platform} chat`;
  return change.state === "lost"
    ? `Disconnected from ${chat}. Reconnecting…`
    : `Reconnected to ${chat} after ${awayText(change.awayMs)}`;
}

// The hub's failure on one line, cut short: it may carry a server's whole answer.
export function notSentText(error: unknown): string {
  const reason = (error instanceof Error ? error.message : String(error)).replace(/\s+/g, " ").trim();
  return `Not sent: ${reason.length > MAX_REASON ? `${reason.slice(0, MAX_REASON)}…` : reason}`;
}
