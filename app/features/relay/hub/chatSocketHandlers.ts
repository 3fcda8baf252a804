import type { ChannelListeners, ConnectionChange } from "./ChannelListeners";
import type { SocketHandlers } from "./ReconnectingSocket";

// What both chat connections do with their socket's events: every message is heard by the connection's
// liveness watch before it is read, the watch stops at each end, and the channels are told of an outage
// and of its end.
export function chatSocketHandlers(
  channels: Map<string, ChannelListeners>,
  liveness: { heard(): void; stop(): void },
  receive: (data: unknown) => void,
): SocketHandlers {
  const tell = (change: ConnectionChange) => {
    for (const channel of channels.values()) channel.emit("connection", change);
  };
  return {
    message: (data) => {
      liveness.heard();
      receive(data);
    },
    closed: () => liveness.stop(),
    lost: () => tell({ state: "lost" }),
    back: (awayMs) => tell({ state: "back", awayMs }),
  };
}
