// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { RemoteImage } from "./image";

afterEach(cleanup);

describe("RemoteImage", () => {
  it("gives way to its fallback when the picture fails, and tries a new address again", () => {
    const { rerender } = render(<RemoteImage src="https://x.example/a.png" alt="a" fallback={<span>no a</span>} />);
    fireEvent.error(screen.getByAltText("a"));
    expect(screen.queryByAltText("a")).toBeNull();
    expect(screen.getByText("no a")).toBeTruthy();

    rerender(<RemoteImage src="https://x.example/b.png" alt="b" />);
    fireEvent.error(screen.getByAltText("b"));
    expect(screen.queryByAltText("b")).toBeNull();
    expect(document.body.textContent).toBe("");
  });
});
