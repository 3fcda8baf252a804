// The maker's mark, the drawing of "/moravel-logo.svg": two letter strokes and a chevron in the brand red.
export const markStrokes = ["M0 40 11 0h10L10 40Z", "M16 40 27 0h9L25 40Z"];
export const markChevron = "M38 0h9l12 20-12 20h-9l12-20Z";
export const markChevronColour = "#E9113C";

export function MoravelMark({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 59 40" className={className} role="img">
      <title>Moravel Logo</title>
      {markStrokes.map((d) => (
        <path key={d} d={d} className="fill-foreground" />
      ))}
      <path d={markChevron} fill={markChevronColour} />
    </svg>
  );
}
