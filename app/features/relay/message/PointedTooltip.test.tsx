// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { TooltipProvider } from "~/components/ui/tooltip";
import { PointedTooltip } from "./PointedTooltip";

afterEach(cleanup);

describe("PointedTooltip", () => {
  it("builds its card only once pointed at, then opens it at the pointer's move", async () => {
    let built = 0;
    render(
      <TooltipProvider>
        <PointedTooltip
          trigger={<img data-part="badge" alt="VIP" />}
          card={() => {
            built++;
            return <span>the card</span>;
          }}
        />
      </TooltipProvider>,
    );
    const trigger = () => screen.getByAltText("VIP");
    expect(trigger().getAttribute("data-part")).toBe("badge");
    fireEvent.pointerMove(trigger(), { pointerType: "mouse" });
    expect(screen.queryByText("the card")).toBeNull();
    expect(built).toBe(0);

    fireEvent.pointerEnter(trigger(), { pointerType: "mouse" });
    expect(screen.queryByText("the card")).toBeNull();
    await act(async () => {
      fireEvent.pointerMove(trigger(), { pointerType: "mouse" });
      await new Promise((resolve) => setTimeout(resolve, 10));
    });
    expect(screen.getAllByText("the card").length).toBeGreaterThan(0);
    expect(trigger().getAttribute("data-part")).toBe("badge");
  });
});
