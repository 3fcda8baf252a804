import autoprefixer from "autoprefixer";
import tailwindcss from "tailwindcss";

// Tailwind's base resets ::before and ::after of every element (`*, ::before, ::after`): matched by every
// element, they make WebKit work out both pseudo-elements' styles for each one, which was a quarter of a
// flooded relay's style recalculation. No element has such a pseudo-element unless a class of its own
// makes one (a `before:` or `after:` variant), so the resets apply to those elements' pseudo-elements only.
const SCOPED = { "::before": "[class*=before]::before", "::after": "[class*=after]::after" };

const pseudoElementResets = {
  postcssPlugin: "pseudo-element-resets",
  OnceExit(root) {
    root.walkRules((rule) => {
      if (rule.selectors.some((selector) => selector in SCOPED))
        rule.selectors = rule.selectors.map((selector) => SCOPED[selector] ?? selector);
    });
  },
};

export default {
  plugins: [tailwindcss, pseudoElementResets, autoprefixer],
};
