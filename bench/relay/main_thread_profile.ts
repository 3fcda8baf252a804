// Where the web content's main thread spends a stretch of the flood, by library and then by function, from
// the kernel's sampling profiler (perf, run on that one thread): the engine's script and collector
// (libjavascriptcoregtk), WebKit's own DOM, style, layout and painting (libwebkit2gtk, whose functions
// carry no names in the distribution's build, so it is one line), and the libraries it calls for text and
// pixels. The program is not changed for it.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);
const SAMPLES_PER_SECOND = "499";

// The report's lines (share of samples, library or function), or why there are none.
export async function profileMainThread(pid: number, ms: number, file: string): Promise<string[]> {
  try {
    const seconds = String(ms / 1000);
    await run("perf", [
      "record",
      "-q",
      "-F",
      SAMPLES_PER_SECOND,
      "-t",
      String(pid),
      "-o",
      file,
      "--",
      "sleep",
      seconds,
    ]);
    const report = async (sort: string, limit: string) =>
      (
        await run("perf", [
          "report",
          "-q",
          "-i",
          file,
          "--stdio",
          "--no-children",
          "--sort",
          sort,
          "--percent-limit",
          limit,
        ])
      ).stdout
        .split("\n")
        .filter((line) => line.trim() !== "");
    return [...(await report("dso", "0.5")), "", ...(await report("dso,sym", "1"))];
  } catch (error) {
    return [`no profile: ${error instanceof Error ? error.message : String(error)}`];
  }
}
