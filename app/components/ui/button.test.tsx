// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { Button } from "./button";

afterEach(cleanup);

describe("Button", () => {
  it("with asChild renders only its child, with the button's look and both click handlers, the child's first", () => {
    const order: string[] = [];
    render(
      <Button asChild variant="brand" onClick={() => order.push("button")}>
        <a href="#x" className="px-8" onClick={() => order.push("link")}>
          Open
        </a>
      </Button>,
    );
    const link = screen.getByText("Open");
    expect(link.tagName).toBe("A");
    expect(document.querySelector("button")).toBeNull();
    expect(link.className.split(" ")).toEqual(expect.arrayContaining(["mv-button", "bg-brand", "px-8"]));
    fireEvent.click(link);
    expect(order).toEqual(["link", "button"]);
  });

  it("lets the caller's classes replace the variant's fills", () => {
    render(<Button className="bg-background hover:bg-foreground/5">Go</Button>);
    const classes = screen.getByText("Go").className.split(" ");
    expect(classes).toEqual(expect.arrayContaining(["bg-background", "hover:bg-foreground/5", "border-foreground/20"]));
    expect(classes).not.toContain("bg-foreground/10");
    expect(classes).not.toContain("hover:bg-foreground/20");
  });
});
