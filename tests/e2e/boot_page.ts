import type { Session } from "../../driver/webdriver";
import { waitFor } from "../../fakes/server/processes";

// What the boot stages show, read from the page: the stage's heading and the sign-in button.
export const stageHeading = (session: Session) =>
  session.execute<string>("return document.querySelector('main h1')?.textContent ?? ''");

export const signInButtonShown = (session: Session) =>
  session.execute<boolean>(
    "return [...document.querySelectorAll('main button')].some((b) => b.textContent.includes('Sign in with Moravel'))",
  );

export function waitForHeading(session: Session, text: string, ms = 20_000): Promise<true> {
  return waitFor(async () => ((await stageHeading(session)) === text ? true : undefined), ms, `the heading "${text}"`);
}

export function waitForSignInButton(session: Session, ms = 30_000): Promise<true> {
  return waitFor(async () => ((await signInButtonShown(session)) ? true : undefined), ms, "the sign-in button");
}
