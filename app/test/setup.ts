// Runs before every unit test file. Testing Library's waits (findBy*, waitFor) follow the page's changes;
// their bound is a safety net for a loaded machine, not a clock a passing test runs against, so it is long
// (below the test limit, which would otherwise report a wait that failed as a bare time-out).
export {};

if (typeof document !== "undefined") {
  const { configure } = await import("@testing-library/dom");
  configure({ asyncUtilTimeout: 20_000 });
}
