// One way to put outside values into addresses: each value in a path segment or a query goes in
// percent-encoded as one URI component, so a slug or a search text can never add a path step, a query
// member or a fragment. "." and ".." are refused even encoded, since URL parsing reads "%2E%2E" as "..".

export class UnsafeAddressError extends Error {
  constructor(readonly value: string) {
    super(`unsafe path segment: ${JSON.stringify(value)}`);
    this.name = "UnsafeAddressError";
  }
}

// One path segment's text; an empty value stays an empty segment.
export function segment(value: string | number): string {
  const text = String(value);
  if (text === "." || text === "..") throw new UnsafeAddressError(text);
  return encodeURIComponent(text);
}

// A path from literal text with values in place: path`/api/v1/channel/${platform}/${slug}`.
export function path(literals: TemplateStringsArray, ...values: (string | number)[]): string {
  return literals.reduce((built, literal, i) => built + segment(values[i - 1]!) + literal);
}

export type Query = Record<string, string | number | boolean>;

// "?a=1&b=x%20y" for the given members in their order, or "" for none.
export function query(members: Query = {}): string {
  const pairs = Object.entries(members).map(
    ([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(String(value))}`,
  );
  return pairs.length ? `?${pairs.join("&")}` : "";
}

// A service's base address (trailing slashes dropped) joined with a path built by `path` and a query.
export function address(base: string, builtPath: string, members?: Query): string {
  return base.replace(/\/+$/, "") + builtPath + query(members);
}
