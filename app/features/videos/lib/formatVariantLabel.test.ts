import { describe, expect, it } from "vitest";
import { formatVariantLabel } from "./formatVariantLabel";

// Bandwidths whose size lands on exactly N megabytes over one second.
const forMegabytes = (n: number) => n * 8 * 1_048_576;

describe("formatVariantLabel", () => {
  it.each([
    ["1920x1080", 6_000_000, 3_600_000, "1920x1080 (6.0Mbps, ~2.5GB)"],
    [null, 800_000, 600_000, "Unknown (0.8Mbps, ~57MB)"],
    ["", 800_000, 600_000, "Unknown (0.8Mbps, ~57MB)"],
    ["1280x720", 1_150_000, 0, "1280x720 (1.2Mbps, ~0MB)"],
    ["1280x720", 0, 3_600_000, "1280x720 (0.0Mbps, ~0MB)"],
    ["1280x720", forMegabytes(1000), 1000, "1280x720 (8388.6Mbps, ~1000MB)"],
    ["1280x720", forMegabytes(1001), 1000, "1280x720 (8397.0Mbps, ~1.0GB)"],
    // 2.5 megabytes exactly: the half goes up.
    ["1280x720", forMegabytes(2.5), 1000, "1280x720 (21.0Mbps, ~3MB)"],
    ["1280x720", 1_000_000, Number.NaN, "1280x720 (1.0Mbps, ~0MB)"],
  ])("%j at %d bit/s over %d ms reads %j", (resolution, bandwidth, duration, label) => {
    expect(formatVariantLabel({ resolution, bandwidth, url: "https://x/" }, duration)).toBe(label);
  });
});
