import type { FakeBridge } from "./fake";

export type StoreFiles = Record<string, Record<string, unknown>>;

// The native store plugin in memory, for tests. `disk` is what the files hold as last saved; an opened file
// keeps its content in memory until saved. Paths in `unreadable` fail to open, as a file that does not
// parse would. `opened` holds the load of each path until the test resolves it, when a test needs the
// read to be slow.
export function installFakeStore(
  fake: FakeBridge,
  disk: StoreFiles = {},
  options: { unreadable?: string[]; holdLoads?: boolean } = {},
) {
  const files = new Map<number, { path: string; content: Record<string, unknown> }>();
  const rids = new Map<string, number>();
  const held: (() => void)[] = [];
  const file = (rid: unknown) => {
    const found = files.get(rid as number);
    if (!found) throw "resource id not found";
    return found;
  };
  const open = (path: string) => {
    if (options.unreadable?.includes(path)) throw `failed to parse ${path}`;
    let rid = rids.get(path);
    if (rid === undefined) {
      rid = rids.size + 1;
      rids.set(path, rid);
      files.set(rid, { path, content: structuredClone(disk[path] ?? {}) });
    }
    return rid;
  };
  fake.on("plugin:store|load", ({ path }) =>
    options.holdLoads ? new Promise((resolve) => held.push(() => resolve(open(path as string)))) : open(path as string),
  );
  fake.on("plugin:store|get", ({ rid, key }) => {
    const { content } = file(rid);
    return Object.hasOwn(content, key as string) ? [content[key as string], true] : [null, false];
  });
  fake.on("plugin:store|set", ({ rid, key, value }) => {
    file(rid).content[key as string] = value;
    return null;
  });
  fake.on("plugin:store|delete", ({ rid, key }) => {
    const { content } = file(rid);
    const existed = Object.hasOwn(content, key as string);
    delete content[key as string];
    return existed;
  });
  fake.on("plugin:store|save", ({ rid }) => {
    const { path, content } = file(rid);
    disk[path] = structuredClone(content);
    return null;
  });
  return {
    disk,
    releaseLoads: () => held.splice(0).forEach((release) => release()),
  };
}
