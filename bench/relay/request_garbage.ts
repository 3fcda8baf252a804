// What one request of the chat's kind allocates on the page's JavaScript heap: the program signed in, its
// engine logging each collection (JSC_logGC), and the page making REQUEST_COUNT requests (32 at once) to the
// fake Moravel API's profile route, which answers a sender it does not know, as for the flood's senders.
// Each way is measured alone: the bare bridge call (one call answered whole), and MVFetch with `.json()` as
// the hub's profile and level requests make it. Printed in KiB per request.
import { page } from "../../config/app.json";
import { floodProgram } from "./flood_program";
import { heapFigures, HEAP_LOG_ENVIRONMENT } from "./heap_log";

const REQUEST_COUNT = Number(process.env.BENCH_REQUESTS ?? "30000");
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? "5");

// Run in the page: the request of each way, found among the page's own modules by what their code does
// (the build shortens every name but the properties).
const WAYS = `
  const [bridgeGlobal, url] = arguments;
  const modules = async () => {
    const manifest = window.__reactRouterManifest;
    const routes = Object.values(manifest.routes).flatMap((route) => [route.module, ...(route.imports ?? [])]);
    const found = [];
    for (const address of new Set([manifest.entry.module, ...manifest.entry.imports, ...routes]))
      found.push(...Object.values(await import(address).catch(() => ({}))));
    return found.filter((value) => typeof value === "function");
  };
`;

async function main(): Promise<void> {
  const program = await floodProgram(1, { environment: HEAP_LOG_ENVIRONMENT });
  try {
    const { session, desktop } = program.relay.program;
    const url = `${program.relay.api.origin()}/api/v1/channel/kick/nobody`;
    const found = await session.executeAsync<string[]>(
      `${WAYS}
      const done = arguments[2];
      modules().then((functions) => {
        window.__garbageWays = {
          bridge: () => window[bridgeGlobal].invoke("plugin:http|fetch", { clientConfig: { method: "GET", url, headers: [], data: null }, respond: true }),
        };
        // The Moravel request with the token, found by the token store's calls it makes.
        const request = functions.find((f) => String(f).includes(".generation()") && String(f).includes(".rotate("));
        if (request) window.__garbageWays["fetch + json()"] = () => request(url).then((response) => response.json());
        done(Object.keys(window.__garbageWays));
      });
    `,
      page.bridgeGlobal,
      url,
    );
    const perRequest = new Map<string, number[]>(found.map((way) => [way, []]));
    // The ways take turns, ROUNDS times, and each way's median is printed: the engine's moments of
    // collection make any one round's figure swing.
    for (let round = 0; round < ROUNDS; round++) {
      for (const way of found) {
        const start = desktop.readLog("webdriver").length;
        const failure = await session.executeAsync<string | null>(
          `
          const [way, count, done] = arguments;
          const request = window.__garbageWays[way];
          let left = count;
          const lane = async () => { while (left-- > 0) await request(); };
          Promise.all(Array.from({ length: 32 }, lane)).then(() => done(null), (error) => done(String(error)));
        `,
          way,
          REQUEST_COUNT,
        );
        if (failure !== null) throw new Error(`a request of the way "${way}" failed: ${failure}`);
        const figure = heapFigures(
          desktop.readLog("webdriver"),
          start,
          undefined,
          REQUEST_COUNT,
        ).allocatedPerMessageKiB;
        if (figure !== undefined) perRequest.get(way)!.push(figure);
      }
    }
    for (const [way, figures] of perRequest) {
      const sorted = figures.sort((x, y) => x - y);
      const median = sorted[Math.floor(sorted.length / 2)];
      const range = sorted.length > 0 ? ` (${sorted[0]!.toFixed(2)} to ${sorted.at(-1)!.toFixed(2)})` : "";
      console.log(
        `${way.padEnd(16)} ${median === undefined ? "no collection" : median.toFixed(2)} KiB per request${range}`,
      );
    }
  } finally {
    await program.relay.stop();
    await program.images.server.close();
  }
}

await main();
