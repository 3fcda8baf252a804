// The parts that fill the world's stand-ins, each with the host names its services use.
import type { WorldContext, WorldPart } from "./part";

export interface WorldPartEntry {
  hosts: string[];
  start(context: WorldContext): Promise<WorldPart>;
}

export const WORLD_PARTS: WorldPartEntry[] = [];
