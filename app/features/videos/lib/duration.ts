// A video's `duration` as Kick gives it; anything but a finite number counts as absent, since NaN would
// reach the downloader as null and fail the job.
export function videoDuration(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}
