import { invoke } from "./core";

// Desktop notifications through the native plugin (org.freedesktop.Notifications). Title and body are
// plain text. The page's standard `Notification` object reaches the same server; our own origin is
// always granted.
//   "plugin:notification|notify" {options: {title, body}} -> null

export interface NotificationOptions {
  title: string;
  body?: string;
}

export async function sendNotification(options: NotificationOptions): Promise<void> {
  await invoke("plugin:notification|notify", { options });
}
