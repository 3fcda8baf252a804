// What the relay pages use of the chat hub and its channel objects.
import type { ChannelDescriptor, ChatMessage } from "~/features/relay/hub/types";

export type { ChannelDescriptor, ChatMessage };

export type MessageListener = (message: ChatMessage) => void;

export interface RelayChannelObject {
  on(event: "chat:message", listener: MessageListener): void;
  off(event: "chat:message", listener: MessageListener): void;
  loadHistory?: () => void;
  sendMessage(text: string): Promise<unknown>;
}

export interface RelayHub {
  getChannel(descriptor: ChannelDescriptor): RelayChannelObject;
}
