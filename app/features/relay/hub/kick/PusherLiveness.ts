import { SilenceWatch } from "~/features/relay/hub/SilenceWatch";

// Pusher's client side of liveness: after the server's activity timeout without a message the client
// pings, and a connection that brings nothing back within the pong timeout is taken for dead. Until the
// server states its timeout, Pusher's default holds; a longer one is cut to it, as Pusher's own client
// does, and a timeout from outside below a second would only make pings.
const DEFAULT_ACTIVITY_MS = 120_000;
const MIN_ACTIVITY_MS = 1000;
const PONG_TIMEOUT_MS = 30_000;

export class PusherLiveness {
  private activityMs = DEFAULT_ACTIVITY_MS;
  private pinged = false;
  private readonly watch = new SilenceWatch(() => this.silent());

  constructor(
    private readonly ping: () => void,
    private readonly dead: () => void,
  ) {}

  // At each opening, and again with "activity_timeout" (seconds) from "pusher:connection_established".
  start(activityTimeoutSeconds?: unknown): void {
    if (typeof activityTimeoutSeconds === "number" && Number.isFinite(activityTimeoutSeconds))
      this.activityMs = Math.min(DEFAULT_ACTIVITY_MS, Math.max(MIN_ACTIVITY_MS, activityTimeoutSeconds * 1000));
    this.pinged = false;
    this.watch.start(this.activityMs);
  }

  // Any message: the connection lives, a pong among the rest.
  heard(): void {
    if (this.pinged) this.start();
    else this.watch.heard();
  }

  stop(): void {
    this.watch.stop();
  }

  private silent(): void {
    if (this.pinged) return this.dead();
    this.pinged = true;
    this.ping();
    this.watch.start(PONG_TIMEOUT_MS);
  }
}
