import { getConfig, renderHook, type RenderHookOptions } from "@testing-library/react";
import { useEffect } from "react";
import { Changes } from "../../fakes/server/changes";

// `renderHook` whose every committed render is reported, so that a test can wait for the hook's value
// instead of polling it: `until(check)` settles at the first render (or at once) whose value passes
// `check`. It waits the way Testing Library's own waits do (through its `asyncWrapper`, outside act), so
// that React renders the updates a store schedules on its own timers meanwhile.
export function renderObservedHook<Result, Props>(hook: (props: Props) => Result, options?: RenderHookOptions<Props>) {
  const renders = new Changes();
  let committed: { value: Result } | undefined;
  const view = renderHook((props: Props) => {
    const value = hook(props);
    useEffect(() => {
      committed = { value };
      renders.notify();
    });
    return value;
  }, options);
  const until = (check: (value: Result) => boolean): Promise<void> =>
    getConfig().asyncWrapper(() => renders.until(() => committed !== undefined && check(committed.value)));
  return { ...view, until };
}
