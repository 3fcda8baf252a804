// The lint of the web UI, its tests and benchmarks: TypeScript's and React's hook rules, and the layers of
// app/ (routes -> features -> shared components, hooks and stores -> lib), which no import may climb; inside a
// feature, only its views (components/, column/, message/, search/, tabs/) import its views. Imports come
// sorted, in groups (node's, packages, "~/", then relative); in app/ a module imports its own folder by "./"
// and any other by "~/". The UI kit's files are named in kebab-case.
import { readdirSync } from "node:fs";
import { dirname, join, normalize, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import js from "@eslint/js";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import importX from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const features = readdirSync(new URL("./app/features", import.meta.url));
const shared = ["./app/components", "./app/hooks", "./app/stores"];
const above = (...layers) => ["./app/routes", "./app/root.tsx", ...layers];

// Inside a feature, the rooms of logic and state (list/, drag/, hub/, stores/, hooks/ ...) use no view.
const views = ["components", "tabs", "column", "message", "search"];
const roomZones = features.flatMap((feature) => {
  const root = `./app/features/${feature}`;
  const rooms = readdirSync(new URL(root, import.meta.url), { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => entry.name);
  const from = rooms.filter((room) => views.includes(room)).map((room) => `${root}/${room}`);
  if (from.length === 0) return [];
  const message = "Only a feature's views (components/, column/, message/, search/, tabs/) use its views.";
  return rooms.filter((room) => !views.includes(room)).map((room) => ({ target: `${root}/${room}`, from, message }));
});

const layerZones = [
  { target: "./app/lib", from: above("./app/features", ...shared), message: "lib/ stands below every other layer." },
  { target: shared, from: above("./app/features"), message: "Shared parts know no feature and no page." },
  ...features.map((feature) => ({
    target: `./app/features/${feature}`,
    from: above(...features.filter((other) => other !== feature).map((other) => `./app/features/${other}`)),
    message: "A feature reaches no other feature and no page.",
  })),
  ...roomZones,
];

// The code around the program stands in layers too: the fakes speak the services' wire and know nothing of
// the program, the world builds on the fakes, the driver kit on both, and benchmarks use the driver kit,
// not the tests.
const supportFences = [
  {
    target: "fakes",
    from: ["./app", "./world", "./tests", "./bench"],
    message:
      "A fake holds the service's wire shapes and imports nothing of the program, the world, the tests or the benchmarks.",
  },
  {
    target: "world",
    from: ["./tests", "./bench"],
    message: "The world imports nothing of the tests or the benchmarks.",
  },
  {
    target: "driver",
    from: ["./tests", "./bench"],
    message: "The driver kit imports nothing of the tests or the benchmarks.",
  },
  { target: "bench", from: ["./tests"], message: "A benchmark drives the program with the driver kit, not the tests." },
];

const appRoot = fileURLToPath(new URL("./app", import.meta.url));

// "./" inside a folder, "~/" across: an import then says at a glance whether it leaves its folder.
const importPaths = {
  meta: { type: "suggestion", fixable: "code", schema: [] },
  create(context) {
    const folder = dirname(context.filename);
    const check = (node) => {
      const source = node.source?.value;
      if (typeof source !== "string") return;
      let wanted;
      if (source.startsWith("~/")) {
        const target = join(appRoot, source.slice(2));
        if (dirname(target) === folder) wanted = `./${relative(folder, target)}`;
      } else if (source.startsWith("../")) {
        const target = normalize(join(folder, source));
        if (target.startsWith(appRoot + sep)) wanted = `~/${relative(appRoot, target).split(sep).join("/")}`;
      }
      if (wanted === undefined) return;
      context.report({
        node: node.source,
        message: `Import "${source}" as "${wanted}": "./" inside a folder, "~/" across.`,
        fix: (fixer) => fixer.replaceText(node.source, JSON.stringify(wanted)),
      });
    };
    return { ImportDeclaration: check, ExportNamedDeclaration: check, ExportAllDeclaration: check };
  },
};

// The kit's files share one case, so that an import of the kit never guesses a name's spelling.
const kitFileNames = {
  meta: { type: "suggestion", schema: [] },
  create(context) {
    const name = context.filename.split(sep).pop();
    if (/^[a-z0-9]+(-[a-z0-9]+)*(\.test)?\.tsx?$/.test(name)) return {};
    return {
      Program: (node) => context.report({ node, message: `Name the kit's file "${name}" in kebab-case.` }),
    };
  },
};

export default tseslint.config(
  { ignores: ["build/", ".react-router/", "node_modules/", "**/fuzz/seeds/", "public/"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, tseslint.configs.recommended, importX.flatConfigs.typescript],
    settings: { "import-x/resolver-next": [createTypeScriptImportResolver()] },
    rules: {
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "import-x/order": [
        "error",
        {
          groups: ["builtin", "external", "internal", "parent", "sibling", "index"],
          pathGroups: [{ pattern: "~/**", group: "internal" }],
          "newlines-between": "never",
          alphabetize: { order: "asc", caseInsensitive: true },
        },
      ],
      // Each processor types its own payload; the queue holds them all.
      "@typescript-eslint/no-explicit-any": ["error", { ignoreRestArgs: true }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["app/**/*.{ts,tsx}"],
    extends: [reactHooks.configs.flat.recommended],
    plugins: { local: { rules: { "import-paths": importPaths } } },
    rules: {
      "local/import-paths": "error",
      "import-x/no-restricted-paths": ["error", { zones: layerZones }],
      // These two only say what the React Compiler could not optimise; the web UI is not built with it.
      "react-hooks/incompatible-library": "off",
      "react-hooks/preserve-manual-memoization": "off",
    },
  },
  {
    files: ["app/components/ui/**/*.{ts,tsx}"],
    plugins: { kit: { rules: { "file-names": kitFileNames } } },
    rules: { "kit/file-names": "error" },
  },
  {
    // Test doubles and stand-ins serve tests only.
    files: ["app/**/*.{ts,tsx}"],
    ignores: ["app/**/*.test.{ts,tsx}", "app/test/**"],
    rules: {
      "import-x/no-restricted-paths": [
        "error",
        {
          zones: [
            ...layerZones,
            { target: "./app", from: "./app/test", message: "Only tests use test doubles." },
            { target: "./app", from: ["./fakes", "./world"], message: "Only the program's tests use stand-ins." },
          ],
        },
      ],
    },
  },
  ...supportFences.map(({ target, from, message }) => ({
    files: [`${target}/**/*.ts`],
    rules: { "import-x/no-restricted-paths": ["error", { zones: [{ target: `./${target}`, from, message }] }] },
  })),
);
