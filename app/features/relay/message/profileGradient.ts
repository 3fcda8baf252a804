// A profile gradient's CSS is applied only as a background-image value, and only when it is a plain linear
// or radial gradient of colours: no url(), no function inside but colour functions, no quotes, escapes or
// other properties. It comes from the server, and a style is a way to load addresses and hide text.

const COLOUR_FUNCTIONS = new Set(["rgb", "rgba", "hsl", "hsla", "hwb", "lab", "lch", "oklab", "oklch", "color"]);
const GRADIENT = /^(linear|radial)-gradient\((.*)\)$/s;
const DECLARATION = /^(?:background|background-image)\s*:\s*/i;
// Letters, digits, blanks, and the punctuation of angles, lengths, percentages and colours.
const ALLOWED = /^[A-Za-z0-9\s#%.,()/+-]*$/;
// Longer than any real gradient; keeps every check below on a bounded text.
const MAX_LENGTH = 2000;

function plainArguments(inner: string): boolean {
  if (!ALLOWED.test(inner)) return false;
  let depth = 0;
  let word = "";
  for (const char of inner) {
    if (char === "(") {
      if (!COLOUR_FUNCTIONS.has(word.toLowerCase()) || ++depth > 1) return false;
    } else if (char === ")") {
      if (--depth < 0) return false;
    }
    word = /[A-Za-z-]/.test(char) ? word + char : "";
  }
  return depth === 0;
}

// The gradient to use as a background-image value, or undefined when the text is anything else.
export function gradientImage(css: unknown): string | undefined {
  if (typeof css !== "string" || css.length > MAX_LENGTH) return undefined;
  let value = css.trim();
  value = value.replace(DECLARATION, "");
  if (value.endsWith(";")) value = value.slice(0, -1).trimEnd();
  const gradient = GRADIENT.exec(value);
  if (!gradient || !plainArguments(gradient[2]!)) return undefined;
  return value;
}
