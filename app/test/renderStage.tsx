import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { Changes } from "../../fakes/server/changes";

// Renders one boot stage at `path` for tests, in a router whose every other address is a stand-in, with a
// query client of its own. `navigations()` gives the addresses the stage went to, in order;
// `untilNavigated(count)` settles once it went to that many.
export function renderStage(stage: ReactNode, path: string, client = new QueryClient()) {
  const router = createMemoryRouter(
    [
      { path, element: stage },
      { path: "*", element: <p>elsewhere</p> },
    ],
    { initialEntries: [path] },
  );
  const visited: string[] = [];
  const moves = new Changes();
  let last = path;
  router.subscribe(({ location }) => {
    if (location.pathname !== last) visited.push((last = location.pathname));
    moves.notify();
  });
  const view = render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return {
    ...view,
    client,
    router,
    navigations: () => [...visited],
    untilNavigated: (count = 1) => moves.until(() => visited.length >= count),
  };
}
