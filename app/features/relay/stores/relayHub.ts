// What the relay pages use of the chat hub and its channel objects.
import type { ChannelEvents, ConnectionChange, Listener } from "~/features/relay/hub/ChannelListeners";
import type { ChannelDescriptor, ChatMessage } from "~/features/relay/hub/types";

export type { ChannelDescriptor, ChatMessage, ConnectionChange };

export type MessageListener = Listener<ChatMessage>;

export interface RelayChannelObject {
  on<E extends keyof ChannelEvents>(event: E, listener: Listener<ChannelEvents[E]>): void;
  off<E extends keyof ChannelEvents>(event: E, listener: Listener<ChannelEvents[E]>): void;
  loadHistory?: () => void;
  sendMessage(text: string): Promise<unknown>;
}

export interface RelayHub {
  getChannel(descriptor: ChannelDescriptor): RelayChannelObject;
}
