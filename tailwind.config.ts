import type { Config } from "tailwindcss";
import animate from "tailwindcss-animate";

// Theme colours are bare HSL triples in CSS variables, so every utility can add an opacity. They extend the
// default palette: the reset's border grey and the kit's fixed colours (switch green, spinner greys) stay.
const themeColour = (variable: string) => `hsl(var(--${variable}) / <alpha-value>)`;

export default {
  darkMode: "class",
  // The utilities' custom properties (rings, shadows, transforms, filters) are given their starting values
  // on the elements that use them, not on every element: set on all, they were a third of a flooded relay's
  // style recalculation.
  experimental: { optimizeUniversalDefaults: true },
  content: ["./app/**/*.{ts,tsx}"],
  theme: {
    extend: {
      colors: {
        background: themeColour("background"),
        foreground: themeColour("foreground"),
        "card-foreground": themeColour("card-foreground"),
        popover: { DEFAULT: themeColour("popover"), foreground: themeColour("popover-foreground") },
        primary: themeColour("primary"),
        "secondary-foreground": themeColour("secondary-foreground"),
        muted: { DEFAULT: themeColour("muted"), foreground: themeColour("muted-foreground") },
        accent: { DEFAULT: themeColour("accent"), foreground: themeColour("accent-foreground") },
        destructive: { DEFAULT: themeColour("destructive"), foreground: themeColour("destructive-foreground") },
        border: themeColour("border"),
        ring: themeColour("ring"),
        brand: { DEFAULT: themeColour("brand"), foreground: themeColour("brand-foreground") },
        kick: themeColour("kick-brand"),
        twitch: themeColour("twitch-brand"),
        sidebar: {
          DEFAULT: themeColour("sidebar-background"),
          foreground: themeColour("sidebar-foreground"),
          accent: themeColour("sidebar-accent"),
          "accent-foreground": themeColour("sidebar-accent-foreground"),
          border: themeColour("sidebar-border"),
          ring: themeColour("sidebar-ring"),
        },
      },
      borderRadius: {
        lg: "var(--radius)",
        md: "calc(var(--radius) - 2px)",
        sm: "calc(var(--radius) - 4px)",
      },
    },
  },
  plugins: [animate],
} satisfies Config;
