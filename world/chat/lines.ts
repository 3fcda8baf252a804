// What chatters say: greetings, questions, reactions, emote-only lines, replies to earlier lines, long
// lines and links, in the mix a live chat has; in a burst most lines cheer with the moment's emote. A line
// is words and the platform's own emotes; a channel's Moravel and 7TV emotes are words that the program
// finds in its emote tables.
import type { Emote, WorldChannel } from "./catalog";
import { pick, type Random } from "./senders";

export type Token = string | Emote;

// A line said earlier, which a reply quotes.
export interface Said {
  id: string;
  text: string;
  sender: { id: number; username: string };
}

export interface Line {
  tokens: Token[];
  replyTo?: Said;
}

const GREETINGS = [
  "hi {streamer}",
  "hello chat",
  "hey everyone {emote}",
  "yo {streamer} {emote}",
  "good morning from {place}",
  "evening all",
  "o7",
  "just got here, what did I miss?",
  "hiii {emote}",
  "back from work, hi chat",
  "first time here, hello!",
  "greetings from {place} {emote}",
];
const QUESTIONS = [
  "what {thing} is that?",
  "how long is the stream today?",
  "{streamer} what are your settings?",
  "is this the new update?",
  "when is the next giveaway?",
  "how many hours in {game} so far?",
  "what was that song called?",
  "did you see the patch notes?",
  "is the Discord still open?",
  "{streamer} are you playing with viewers later?",
  "how do you get that so fast?",
  "what rank is this?",
];
const REACTIONS = [
  "LMAO",
  "no way",
  "that was clean",
  "W",
  "L",
  "gg",
  "insane",
  "haha",
  "lets gooo",
  "clip it",
  "actually cracked",
  "so close",
  "unlucky",
  "he's so back",
  "chat is this real",
  "nice one",
  "wow",
  "oof",
  "that timing though",
  "ez",
  "big brain play",
  "I can't believe that worked",
  "true",
  "real",
  "same",
];
const REPLIES = [
  "agreed",
  "no shot",
  "that's what I said",
  "lol exactly",
  "you're so right",
  "source?",
  "hard disagree",
  "facts",
  "same here",
  "it's in the description",
  "yeah it was last week",
  "it's on the panel below",
];
const LONG = [
  "I have been watching since the very first stream and it is wild to see how far this channel has come,",
  "honestly the way you handled that last section was so calm, I would have panicked three times already,",
  "quick tip for anyone new: the schedule is on the profile page and the VODs stay up for a week,",
  "my cat just walked across the keyboard and sent half a message in the other chat, sorry about that,",
  "I tried the route from yesterday and got stuck at the exact same spot, so it is not just you,",
  "shout out to the mods for keeping chat friendly tonight, you all do a lot of work nobody sees,",
];
const LONG_ENDS = [
  "anyway have a great stream everyone {emote}",
  "thanks for the good vibes as always",
  "keep it up {streamer}",
  "can't wait for the next one {emote}",
];
const LINKS = [
  "the guide I used: https://guides.example/{slug}/any-percent",
  "clip of that: https://clips.example/{slug}/{n}",
  "full schedule is here https://schedule.example/{slug}",
  "patch notes https://news.example.org/patch-{n}",
  "made fan art! https://art.example.net/gallery/{n}",
];
const HYPE = ["LETS GOOO", "CLIP IT", "NO WAY", "W STREAMER", "HOLY", "GG GG GG", "INSANE"];
const PLACES = ["Lisbon", "Ohio", "Manila", "Toronto", "Kraków", "Osaka", "Nairobi", "Bogotá", "Oslo", "Perth"];
const THINGS = ["keyboard", "mouse", "chair", "mic", "game", "map", "build", "headset"];

// Every emote a channel's chat uses: the platform's own, and the words of its emote tables.
function emotesOf(channel: WorldChannel, native: readonly Emote[]): Token[] {
  return [...native, ...[...channel.moravelEmotes, ...channel.sevenTvEmotes].map((emote) => emote.name)];
}

export class LineComposer {
  private readonly emotes: Token[];

  constructor(
    private readonly channel: WorldChannel,
    private readonly random: Random,
    native: readonly Emote[],
  ) {
    this.emotes = emotesOf(channel, native);
  }

  // An emote to cheer with in a burst.
  burstEmote(): Token {
    return pick(this.random, this.emotes);
  }

  // The next line; `burst` is the emote of a burst going on, `recent` what was said lately.
  next(recent: readonly Said[], burst?: Token): Line {
    const roll = this.random();
    if (burst !== undefined && roll < 0.7) return { tokens: this.hype(burst) };
    if (roll < 0.1) return { tokens: this.fill(pick(this.random, GREETINGS)) };
    if (roll < 0.22) return { tokens: this.fill(pick(this.random, QUESTIONS)) };
    if (roll < 0.46) return { tokens: this.fill(pick(this.random, REACTIONS)) };
    if (roll < 0.6) return { tokens: this.emoteOnly() };
    if (roll < 0.74) return { tokens: [...this.fill(pick(this.random, REACTIONS)), ...this.emoteOnly(2)] };
    if (roll < 0.87 && recent.length > 0) return this.reply(recent);
    if (roll < 0.95) return { tokens: this.fill(`${pick(this.random, LONG)} ${pick(this.random, LONG_ENDS)}`) };
    return { tokens: this.fill(pick(this.random, LINKS)) };
  }

  private emoteOnly(most = 4): Token[] {
    const count = 1 + Math.floor(this.random() * most);
    const first = pick(this.random, this.emotes);
    // Chat repeats one emote more often than it mixes them.
    return Array.from({ length: count }, () => (this.random() < 0.6 ? first : pick(this.random, this.emotes)));
  }

  private hype(emote: Token): Token[] {
    if (this.random() < 0.5) return Array.from({ length: 1 + Math.floor(this.random() * 5) }, () => emote);
    return [...pick(this.random, HYPE).split(" "), emote, emote];
  }

  private reply(recent: readonly Said[]): Line {
    const replyTo = pick(this.random, recent);
    return { tokens: this.fill(`@${replyTo.sender.username} ${pick(this.random, REPLIES)}`), replyTo };
  }

  // A template's words with its places filled; "{emote}" becomes an emote token.
  private fill(template: string): Token[] {
    const text = template
      .replaceAll("{streamer}", this.channel.username)
      .replaceAll("{slug}", this.channel.slug)
      .replaceAll("{game}", this.channel.game)
      .replaceAll("{place}", pick(this.random, PLACES))
      .replaceAll("{thing}", pick(this.random, THINGS))
      .replaceAll("{n}", String(1000 + Math.floor(this.random() * 9000)));
    return text.split(" ").map((word) => (word === "{emote}" ? pick(this.random, this.emotes) : word));
  }
}

// A line's text with emotes by name, as a reply quotes it.
export const plainText = (tokens: readonly Token[]) =>
  tokens.map((token) => (typeof token === "string" ? token : token.name)).join(" ");

// Kick's chat text: its emotes as "[emote:<id>:<name>]".
export const kickContent = (tokens: readonly Token[]) =>
  tokens.map((token) => (typeof token === "string" ? token : `[emote:${token.id}:${token.name}]`)).join(" ");

// Twitch's message: the text and its fragments, emotes apart.
export function twitchMessage(tokens: readonly Token[]) {
  const fragments: Record<string, unknown>[] = [];
  let run = "";
  const none = { cheermote: null, emote: null, mention: null };
  tokens.forEach((token, i) => {
    const blank = i < tokens.length - 1 ? " " : "";
    if (typeof token === "string") {
      run += token + blank;
      return;
    }
    if (run) fragments.push({ type: "text", text: run, ...none });
    run = blank;
    const emote = { id: token.id, emote_set_id: "0", owner_id: "0", format: ["static"] };
    fragments.push({ type: "emote", text: token.name, ...none, emote });
  });
  if (run) fragments.push({ type: "text", text: run, ...none });
  return { text: plainText(tokens), fragments };
}
