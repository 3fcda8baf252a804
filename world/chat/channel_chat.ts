// One channel's live chat: who speaks next (regulars more often, now and then the streamer), what they
// say, and the channel's pace, which drifts a little and now and then bursts.
import { type Emote, KICK_EMOTES, TWITCH_EMOTES, type WorldChannel } from "./catalog";
import { type Line, LineComposer, plainText, type Said, type Token } from "./lines";
import { audienceOf, BROADCASTER_BADGE, badgesIn, type KickBadge, type Random, type Sender, seeded } from "./senders";

export interface Utterance {
  id: string;
  sender: Sender;
  badges: KickBadge[];
  line: Line;
}

// Lines a reply may quote.
const RECENT = 30;
// How often the streamer speaks in their own chat.
const OWNER_SHARE = 0.01;

export class ChannelChat {
  readonly recent: Said[] = [];
  private readonly random: Random;
  private readonly composer: LineComposer;
  private readonly audience: Sender[];
  private readonly owner: Sender;
  private said = 0;
  private nextBurstAt: number;
  private burstEndsAt = -Infinity;
  private burstEmote: Token | undefined;

  constructor(
    readonly channel: WorldChannel,
    senders: readonly Sender[],
    now = performance.now(),
  ) {
    this.random = seeded(channel.chatRoomId);
    const native: Emote[] = channel.platform === "kick" ? KICK_EMOTES : TWITCH_EMOTES;
    this.composer = new LineComposer(channel, this.random, native);
    this.audience = audienceOf(channel, senders);
    this.owner = { id: channel.userId, username: channel.username, slug: channel.slug, colour: "#53FC18" };
    this.nextBurstAt = now + this.burstGap();
  }

  // Lines a second at `now` (performance.now() milliseconds).
  rate(now: number): number {
    if (now >= this.nextBurstAt) {
      this.burstEndsAt = now + this.channel.bursts.lasts * 1000;
      this.nextBurstAt = this.burstEndsAt + this.burstGap();
      this.burstEmote = this.composer.burstEmote();
    }
    const drift = 1 + 0.25 * Math.sin(now / 7000 + this.channel.chatRoomId);
    return this.channel.rate * drift * (this.bursting(now) ? this.channel.bursts.factor : 1);
  }

  next(now = performance.now()): Utterance {
    const line = this.composer.next(this.recent, this.bursting(now) ? this.burstEmote : undefined);
    const fromOwner = this.random() < OWNER_SHARE;
    // Regulars speak far more often than the rest of the audience.
    const sender = fromOwner ? this.owner : this.audience[Math.floor(this.random() ** 1.6 * this.audience.length)]!;
    const badges = fromOwner ? [BROADCASTER_BADGE] : badgesIn(sender, this.channel);
    return this.remember({ id: `${this.channel.slug}-${++this.said}`, sender, badges, line });
  }

  // A line someone else wrote into the chat (the user, from a column), so that replies may quote it.
  remember(utterance: Utterance): Utterance {
    const { id, sender, line } = utterance;
    this.recent.push({ id, text: plainText(line.tokens), sender: { id: sender.id, username: sender.username } });
    if (this.recent.length > RECENT) this.recent.shift();
    return utterance;
  }

  private bursting(now: number): boolean {
    return now < this.burstEndsAt;
  }

  private burstGap(): number {
    const [least, most] = this.channel.bursts.every;
    return (least + this.random() * (most - least)) * 1000;
  }
}
