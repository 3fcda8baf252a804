// A plain glyph of our own for Twitch channels: a speech bubble with two bars, in the current colour.
export function TwitchGlyph({ size = 15, className }: { size?: number; className?: string }) {
  return (
    <svg viewBox="0 0 16 16" width={size} height={size} className={className} role="img" fill="currentColor">
      <title>Twitch</title>
      <path
        d="M2 1h12v9l-4 4H7l-2 2H4v-2H2Zm2 2v9h2v1.2L7.2 12H10l2-2V3Zm3 2h1.5v4H7Zm3 0h1.5v4H10Z"
        fillRule="evenodd"
      />
    </svg>
  );
}
