import { mergeClassNames } from "./utils";

// A ring with a quarter arc that turns; the caller's classes may recolour the ring (text) and the arc (fill).
export function Spinner({ className }: { className?: string }) {
  return (
    <div role="status">
      <svg
        aria-hidden="true"
        viewBox="0 0 100 101"
        fill="none"
        className={mergeClassNames("h-8 w-8 animate-spin fill-blue-600 text-gray-200 dark:text-gray-600", className)}
      >
        <path
          fillRule="evenodd"
          fill="currentColor"
          d="M50 .5a50 50 0 1 1 0 100 50 50 0 0 1 0-100Zm0 9a41 41 0 1 0 0 82 41 41 0 0 0 0-82Z"
        />
        <path d="M50 .5a50 50 0 0 1 50 50H91a41 41 0 0 0-41-41Z" />
      </svg>
    </div>
  );
}
