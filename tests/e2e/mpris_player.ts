import { createInterface } from "node:readline";
import { clickOn, openPage } from "../../driver/page";
import type { Session } from "../../driver/webdriver";
import type { XWindow } from "../../driver/x11";
import type { Desktop } from "../../fakes/desktop/desktop";
import { MPRIS_PLAYER } from "../../fakes/desktop/programs";
import { type Child, withTimeout } from "../../fakes/server/processes";

export { MPRIS_PLAYER };

// The fake MPRIS player of fakes/desktop/mpris_player on a desktop's session bus, driven by its line
// commands (listed in its main.cpp). It is stopped with the desktop.
export class FakePlayer {
  private constructor(
    private readonly child: Child,
    private readonly lines: AsyncIterator<string>,
  ) {}

  // Owns org.mpris.MediaPlayer2.<name> once this resolves.
  static async start(desktop: Desktop, name: string): Promise<FakePlayer> {
    const child = desktop.spawn(`mpris-player-${name}`, MPRIS_PLAYER, [name], {}, { commandPipes: true });
    const player = new FakePlayer(child, createInterface({ input: child.process.stdout! })[Symbol.asyncIterator]());
    const first = await player.nextLine();
    if (first !== "ready") throw new Error(`${child.name}: ${first} instead of ready`);
    return player;
  }

  // Runs the commands one after the other, each once the player has done the one before.
  async command(...lines: string[]): Promise<void> {
    for (const line of lines) {
      this.child.process.stdin!.write(`${line}\n`);
      const reply = await this.nextLine();
      if (!reply.startsWith("ok ")) throw new Error(`${this.child.name}: ${reply} after ${line}`);
    }
  }

  // Releases the name and ends, as a player the user closes (its "quit" has no answer).
  async quit(): Promise<void> {
    const ended = new Promise((resolve) => this.child.process.once("exit", resolve));
    this.child.process.stdin!.end("quit\n");
    await withTimeout(ended, 10_000, this.child.name);
  }

  private async nextLine(): Promise<string> {
    const next = await withTimeout(this.lines.next(), 10_000, this.child.name);
    if (next.done) throw new Error(`${this.child.name} ended`);
    return next.value;
  }
}

// Chooses the first player of the music page's player select, with the pointer as a user does.
export async function chooseFirstPlayer(session: Session, main: XWindow): Promise<void> {
  await openPage(session, "/app/music", "[aria-label=Player]");
  await main.activate();
  await clickOn(session, main, "[aria-label=Player]");
  await clickOn(session, main, "[role=option]");
}
