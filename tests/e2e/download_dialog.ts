// The videos pages' download dialog as a user goes through it: the list's download button, the quality
// select (taken with the keyboard, as the select primitive takes it) and the Download button, whose save
// dialog's suggestion is accepted with Return.
import type { Session } from "../../driver/webdriver";
import { type ScreenEnv, SaveDialog } from "../../driver/x11";
import { waitFor } from "../../fakes/server/processes";

export class DownloadDialog {
  constructor(
    private readonly session: Session,
    private readonly screen: ScreenEnv,
  ) {}

  private page<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.session.execute<T>(script, ...args);
  }

  until<T>(script: string, what: string, ms = 20_000, ...args: unknown[]): Promise<T> {
    return waitFor(async () => (await this.page<T>(script, ...args)) || undefined, ms, what);
  }

  text(): Promise<string> {
    return this.page<string>("return document.querySelector('[role=dialog]')?.textContent ?? ''");
  }

  // Clicks the button whose text (or accessible label) is `name` inside `scope`; false when there is none.
  click(name: string, scope = "body"): Promise<boolean> {
    return this.page<boolean>(
      `const [name, scope] = arguments;
       const button = [...document.querySelectorAll(scope + " button")].find((b) => b.textContent.trim() === name || b.getAttribute("aria-label") === name);
       if (!button || button.disabled) return false;
       button.click();
       return true;`,
      name,
      scope,
    );
  }

  // The dialog of the list's `place`th video.
  async open(place: number): Promise<void> {
    // Found and clicked in one script: the list can be drawn again between two.
    await this.until(
      `const button = document.querySelectorAll("button[aria-label=Download]")[${place}];
       if (!button) return false;
       button.click();
       return true;`,
      "the list's download button",
    );
    await this.until("return !!document.querySelector('[role=dialog]')", "the download dialog");
  }

  // Opens the quality select and gives its options' labels.
  async qualities(): Promise<string[]> {
    await this.until("return !!document.querySelector('[role=dialog] [role=combobox]')", "the quality select");
    await this.page(
      "document.querySelector('[role=dialog] [role=combobox]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))",
    );
    await this.until("return document.querySelectorAll('[role=option]').length > 0", "the qualities").catch(
      async (error: Error) => {
        throw new Error(`${error.message}; the dialog reads: ${await this.text()}`);
      },
    );
    return this.page<string[]>(
      "return [...document.querySelectorAll('[role=option]')].map((e) => e.textContent.trim())",
    );
  }

  // The first quality whose label begins with `label`.
  async choose(label: string): Promise<void> {
    await this.page(
      `const option = [...document.querySelectorAll('[role=option]')].find((o) => o.textContent.startsWith(arguments[0]));
       option.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
      label,
    );
  }

  // Starts the download, accepting the save dialog's suggestion.
  async start(): Promise<void> {
    await this.until(
      "return [...document.querySelectorAll('[role=dialog] button')].some((b) => b.textContent === 'Download' && !b.disabled)",
      "Download enabled",
    );
    await this.click("Download", "[role=dialog]");
    await (await SaveDialog.find(this.screen, "Save File")).accept();
    await this.until("return !document.querySelector('[role=dialog]')", "the dialog closed");
  }
}
