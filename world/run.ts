// What `make run` starts when the build has the placeholder Moravel domain: the program in the local world
// (build/world, or the folder SABLO_WORLD names), which ends with it. One world runs in a folder at a time.
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { World } from "./world";
import { WorldError } from "./world_error";
import { WorldLock } from "./world_lock";

const FOLDER = process.env.SABLO_WORLD ?? resolve(import.meta.dirname, "../build/world");

const say = (line: string) => console.log(`world: ${line}`);
const refuse = (error: unknown) =>
  console.error(`world: ${error instanceof WorldError ? error.message : String(error)}`);

mkdirSync(FOLDER, { recursive: true });
let lock: WorldLock;
try {
  lock = WorldLock.take(FOLDER);
} catch (error) {
  refuse(error);
  process.exit(1);
}

// An interrupt while the world starts ends it once it has started, so nothing it began is left running.
const starting = World.start(FOLDER, say);
let ending: Promise<never> | undefined;
const end = (status: number) =>
  (ending ??= (async () => {
    const world = await starting.catch(() => undefined);
    await world?.stop();
    lock.release();
    process.exit(status);
  })());
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"] as const) process.on(signal, () => void end(130));
// A fault of the world's own ends it too, rather than leaving its processes behind.
process.on("uncaughtException", (error) => {
  console.error(`world: ${error.stack ?? String(error)}`);
  void end(1);
});

try {
  const world = await starting;
  if (!ending) {
    say("the stand-ins are up; starting the program");
    world.launch().process.once("exit", (code) => {
      if (ending) return;
      say("the program ended; the world ends with it");
      void end(code ?? 1);
    });
  }
} catch (error) {
  refuse(error);
  void end(1);
}
