// What the benchmark reads inside the page, through the driver: frame times from requestAnimationFrame,
// and the number of chat messages the message store has taken in. The store is found among the page's
// own modules (a module imported again by its address is the same instance), so the program carries
// nothing for the benchmark.
import type { Session } from "../../tests/e2e/webdriver";

export async function installProbe(session: Session): Promise<void> {
  const found = await session.executeAsync<boolean | string>(`
    const done = arguments[arguments.length - 1];
    window.__benchFrames = [];
    const loop = (time) => { window.__benchFrames.push(time); requestAnimationFrame(loop); };
    requestAnimationFrame(loop);
    // The router's manifest lists every module of the build (the custom scheme's loads leave no
    // resource timing entries).
    const manifest = window.__reactRouterManifest;
    const addresses = new Set([manifest.entry.module, ...manifest.entry.imports, ...Object.values(manifest.routes).flatMap((route) => [route.module, ...(route.imports ?? [])])]);
    (async () => {
      for (const address of addresses) {
        const module = await import(address).catch((error) => {
          window.__benchErrors = [...(window.__benchErrors ?? []), String(error)];
          return {};
        });
        for (const value of Object.values(module)) {
          const state = typeof value?.getState === "function" ? value.getState() : undefined;
          if (state?.messageHistory instanceof Map) window.__benchMessages = value;
        }
      }
      done(window.__benchMessages !== undefined || JSON.stringify({ addresses: [...addresses], errors: window.__benchErrors }));
    })();
  `);
  if (found !== true) throw new Error(`the message store was not found among the page's modules: ${found}`);
}

// Frame times since the last call (the list is emptied).
export function takeFrames(session: Session): Promise<number[]> {
  return session.execute<number[]>("const frames = window.__benchFrames; window.__benchFrames = []; return frames;");
}

// Every message taken in since the start, dropped ones included, and the messages held now.
export function storedMessages(session: Session): Promise<{ taken: number; held: number; channels: number }> {
  return session.execute(`
    let taken = 0, held = 0, channels = 0;
    for (const log of window.__benchMessages.getState().messageHistory.values()) {
      taken += log.firstSeq + log.length;
      held += log.length;
      channels++;
    }
    return { taken, held, channels };
  `);
}
