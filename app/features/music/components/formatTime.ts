// "1:05" for 65 seconds, "1:2:05" for 3,725: hours only from an hour on, minutes without a leading zero.
export function formatTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = String(whole % 60).padStart(2, "0");
  return `${hours > 0 ? `${hours}:` : ""}${minutes}:${rest}`;
}
