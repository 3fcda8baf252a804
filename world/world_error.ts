// A reason the world cannot run, said on the terminal as one line that names what is missing.
export class WorldError extends Error {}
