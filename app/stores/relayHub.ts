// What the relay pages use of the chat hub and its channel objects.
export interface ChatMessage {
  id: string;
  createdAt: string;
  origin: string;
  [field: string]: unknown;
}

export interface ChannelDescriptor {
  platform: string;
  channelId: string;
  userId: number | string;
  chatRoomId: string;
  slug: string;
}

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
