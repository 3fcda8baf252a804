// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { TooltipProvider } from "~/components/ui/tooltip";
import { installBridge } from "~/lib/shell/bridge";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import Application from "./Application";

let fake: FakeBridge;
let client: QueryClient;

beforeEach(() => {
  fake = installFakeBridge()
    .on("plugin:shell|open", () => null)
    .on("plugin:http|fetch", () => {
      throw "offline";
    });
  Object.assign(fake.services, { moravel_website: "https://mv.localhost", moravel_cdn: "https://cdn.mv.localhost" });
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});

afterEach(() => {
  cleanup();
  installBridge(undefined);
});

const show = () =>
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <TooltipProvider>
          <Application />
        </TooltipProvider>
      </MemoryRouter>
    </QueryClientProvider>,
  );

describe("Home", () => {
  it("opens the history of the record loaded at the click, and nothing for an unusable id", async () => {
    show();
    const opened = () => fake.calls.filter((call) => call.cmd === "plugin:shell|open").map((call) => call.args.path);
    client.setQueryData(["user"], { ID: "a/b" });
    fireEvent.click(screen.getByRole("button", { name: "Music History" }));
    fireEvent.click(screen.getByRole("button", { name: "Profile" }));
    client.setQueryData(["user"], { ID: ".." });
    fireEvent.click(screen.getByRole("button", { name: "Music History" }));
    // A later click with a usable id opens after anything the unusable one would have opened.
    client.setQueryData(["user"], { ID: 42 });
    fireEvent.click(screen.getByRole("button", { name: "Music History" }));
    await fake.untilCalled("plugin:shell|open", 3);
    expect(opened()).toEqual([
      "https://mv.localhost/music/a%2Fb",
      "https://mv.localhost/dashboard/profile",
      "https://mv.localhost/music/42",
    ]);
    expect(screen.queryByText("Select a player")).toBeNull();
  });
});
