// A plain glyph of our own for Kick channels: a bold "K" in a rounded square, in the current colour.
export function KickGlyph({ size = 15, className }: { size?: number; className?: string }) {
  return (
    <svg viewBox="0 0 16 16" width={size} height={size} className={className} role="img" fill="currentColor">
      <title>Kick</title>
      <path
        d="M3 1h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2Zm1.5 3v8h2V9.2L9 12h2.6L8.3 8l3.3-4H9L6.5 6.8V4Z"
        fillRule="evenodd"
      />
    </svg>
  );
}
