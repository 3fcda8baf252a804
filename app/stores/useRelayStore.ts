import { createChatHub } from "~/chat/ChatHub";
import { chatHubConfig } from "~/chat/chatHubConfig";
import { fetch as shellFetch } from "~/lib/shell/http";

// The one chat hub of the run, made when this module first loads: on the first entry into the signed-in
// pages (only their layout imports it). It outlives logouts and lives until the program ends.
export const MV3 = createChatHub(
  chatHubConfig(shellFetch, (url, init) => globalThis.fetch(url, init)),
  globalThis.WebSocket,
);
