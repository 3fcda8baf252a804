// The chat fakes in a process of their own, so their work does not count against the client measured.
// Prints one JSON line with the addresses, then on each input line "<count> <senders> <offset>" sends that
// many Kick chat events (from `senders` distinct senders, numbered from `offset`) on every open Pusher
// connection and answers "sent".
import { createInterface } from "node:readline";
import { startChatServices } from "../../fakes/chat/services";
import { kickMessage } from "../../fakes/kick/kick";
import { moravelEmote } from "../../fakes/moravel/chat";

const ROOM = "1";
const CHANNEL_ID = "c1";

const services = await startChatServices();
services.routes.emotes.set(`${CHANNEL_ID}/kick`, {
  body: { emotes: ["pog", "wave", "lul", "hype"].map((name) => moravelEmote(name)) },
});
process.stdout.write(
  `${JSON.stringify({ moravel: services.moravel.origin(), kick: services.kick.server.origin(), pusher: services.kick.pusherUrl, twitch: services.twitch.url, seventv: services.seventv.server.origin() })}\n`,
);

const words = ["hello", "there", "pog", "what", "a", "play", "wave", "gg", "nice", "lul"];

createInterface({ input: process.stdin }).on("line", (line) => {
  const [count, senders, offset] = line.split(" ").map(Number) as [number, number, number];
  for (let i = 0; i < count; i++) {
    const sender = offset + (i % senders);
    const content = `${words[i % 10]} ${words[(i + 3) % 10]} [emote:${37000 + (i % 7)}:KEKW] ${words[(i + 5) % 10]} message ${i}`;
    services.kick.chat(
      ROOM,
      kickMessage(
        { id: `m${offset}-${i}`, content },
        { id: sender, username: `Sender${sender}`, slug: `sender${sender}` },
      ),
    );
  }
  process.stdout.write("sent\n");
});
