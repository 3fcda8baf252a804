// A ring gauge. The primary arc starts at the top and turns clockwise; below 90 % a secondary arc shows
// the rest, with a gap of 5 % at each of its ends.
export interface CircularProgressProps {
  value: number;
  min?: number;
  max?: number;
  primaryColor: string;
  secondaryColor: string;
  className?: string;
}

const RADIUS = 45;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;
const GAP = 5;
const SECONDARY_END = 90;

function Arc({ percent, startPercent, color }: { percent: number; startPercent: number; color: string }) {
  return (
    <circle
      cx="50"
      cy="50"
      r={RADIUS}
      fill="none"
      strokeWidth="10"
      strokeLinecap="round"
      strokeDasharray={`${(percent / 100) * CIRCUMFERENCE} ${CIRCUMFERENCE}`}
      transform={`rotate(${-90 + startPercent * 3.6} 50 50)`}
      // A style, not an attribute, so that a colour may name a theme variable.
      style={{ stroke: color, transition: "stroke-dasharray 1s ease, transform 1s ease" }}
    />
  );
}

export function CircularProgress({
  value,
  min = 0,
  max = 100,
  primaryColor,
  secondaryColor,
  className,
}: CircularProgressProps) {
  const percent = Math.round(((value - min) / (max - min)) * 100);
  return (
    <svg
      viewBox="0 0 100 100"
      className={className}
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
    >
      {percent >= 0 && percent <= SECONDARY_END && (
        <Arc percent={SECONDARY_END - percent} startPercent={percent + GAP} color={secondaryColor} />
      )}
      {percent > 0 && <Arc percent={percent} startPercent={0} color={primaryColor} />}
    </svg>
  );
}
