// What `make run` starts. With the build's placeholder Moravel domain the program runs in the local world
// (build/world, or the folder SABLO_WORLD names); with a real domain it runs alone, against the real
// services. Either way its first line says which, and how to get the other.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { constants } from "node:os";
import { resolve } from "node:path";
import { NATIVE, SABLO } from "../fakes/programs";
import { World } from "./world";
import { WorldError } from "./world_error";

const PLACEHOLDER_DOMAIN = "moravel.example";
const FOLDER = process.env.SABLO_WORLD ?? resolve(import.meta.dirname, "../build/world");

const say = (line: string) => console.log(`world: ${line}`);

function builtDomain(): string {
  const cache = readFileSync(resolve(NATIVE, "CMakeCache.txt"), "utf8");
  return /^SABLO_MORAVEL_DOMAIN:STRING=(.*)$/m.exec(cache)?.[1] ?? PLACEHOLDER_DOMAIN;
}

function runAlone(domain: string): void {
  console.log(
    `make run: the program against the services of ${domain}; for the local world of stand-ins, build with ` +
      `the placeholder domain (make run CMAKE_FLAGS=-DSABLO_MORAVEL_DOMAIN=${PLACEHOLDER_DOMAIN})`,
  );
  const program = spawn(SABLO, [], { stdio: "inherit" });
  program.on("exit", (code, signal) => process.exit(code ?? 128 + (signal ? constants.signals[signal] : 0)));
}

async function runInWorld(): Promise<void> {
  console.log(
    `make run: the program in a local world of stand-ins, kept in ${FOLDER} (remove it to start afresh); ` +
      `for the real services, make run CMAKE_FLAGS=-DSABLO_MORAVEL_DOMAIN=<domain>`,
  );
  // An interrupt while the world starts ends it once it has started, so nothing it began is left running.
  const starting = World.start(FOLDER, say);
  let ending: Promise<never> | undefined;
  const end = (status: number) =>
    (ending ??= (async () => {
      const world = await starting.catch(() => undefined);
      await world?.stop();
      process.exit(status);
    })());
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"] as const) process.on(signal, () => void end(130));
  // A fault of the world's own ends it too, rather than leaving its processes behind.
  process.on("uncaughtException", (error) => {
    console.error(`world: ${error.stack ?? String(error)}`);
    void end(1);
  });
  let world: World;
  try {
    world = await starting;
  } catch (error) {
    console.error(`world: ${error instanceof WorldError ? error.message : String(error)}`);
    return void end(1);
  }
  if (ending) return;
  say("the stand-ins are up; starting the program");
  world.launch().process.once("exit", (code) => {
    if (ending) return;
    say("the program ended; the world ends with it");
    void end(code ?? 1);
  });
}

const domain = builtDomain();
if (domain === PLACEHOLDER_DOMAIN) void runInWorld();
else runAlone(domain);
