// A message's time in the local zone, "03:07 PM" or "15:07" (a 23-hour cycle: midnight is "00:05").
const formats = {
  twelve: new Intl.DateTimeFormat("en-US", { hour: "2-digit", minute: "2-digit", hourCycle: "h12" }),
  twentyFour: new Intl.DateTimeFormat("en-US", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }),
};

// undefined when `createdAt` is not a date.
export function messageTime(createdAt: string, twelveHour: boolean): string | undefined {
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return undefined;
  return (twelveHour ? formats.twelve : formats.twentyFour).format(date);
}
