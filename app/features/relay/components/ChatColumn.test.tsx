// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type RelayChannel, useConnectionStore, useMessageStore } from "~/features/relay/stores/useRelayStore";
import { ChatColumn } from "./ChatColumn";

// The stores' module makes the chat hub when it loads; these pages only need one that joins nothing.
vi.mock("~/features/relay/hub/chatHubConfig", () => ({ chatHubConfig: () => ({}) }));
vi.mock("~/features/relay/hub/ChatHub", () => ({
  createChatHub: () => ({
    getChannel: () => {
      throw new Error("no hub here");
    },
  }),
}));

const channel: RelayChannel = {
  channelId: 9,
  chatRoomId: 90,
  userId: 900,
  slug: "nine",
  platform: "kick",
  username: "Nine",
};
const message = (id: string, createdAt = "2026-01-01T15:07:00Z") => ({
  id,
  type: "chat",
  origin: "kick",
  createdAt,
  chatRoomId: "90",
  user: { name: "sender", slug: "sender", color: "#fff", id: 1, badges: [], avatarUrl: "" },
  extra: {},
  reactions: {},
  parts: [{ type: "text", value: `text of ${id}` }],
});

// happy-dom lays nothing out: give every element a 400 px box so that the list draws its rows.
beforeEach(() => {
  for (const name of ["clientHeight", "clientWidth", "offsetHeight", "offsetWidth"] as const) {
    vi.spyOn(HTMLElement.prototype, name, "get").mockReturnValue(400);
  }
});

afterEach(() => {
  vi.restoreAllMocks();
  cleanup();
  useMessageStore.setState({ messageHistory: new Map() });
  useConnectionStore.setState({ connections: new Map() });
});

describe("ChatColumn", () => {
  it("draws two messages with one id as two rows, and one whose time is not a date", () => {
    const { addMessage } = useMessageStore.getState();
    addMessage("kick", 9, message("same") as never);
    addMessage("kick", 9, message("same") as never);
    addMessage("kick", 9, message("late", "not a date") as never);
    render(<ChatColumn channel={channel} />);
    expect(screen.queryByText("text of late")).toBeNull();
    act(() => useMessageStore.getState().publish());
    expect(screen.getAllByText("text of same")).toHaveLength(2);
    expect(screen.getByText("text of late")).toBeTruthy();
  });

  it("follows through the list's own offset changes and pauses only for the user's scrolling", () => {
    // Rows measured far from the 20 px estimate, so the list moves its offset when they are drawn.
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const height = this.dataset.index === undefined ? 400 : 90;
      return { x: 0, y: 0, top: 0, left: 0, right: 400, bottom: height, width: 400, height, toJSON: () => ({}) };
    });
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockReturnValue(9000);
    render(<ChatColumn channel={channel} />);
    const { addMessage, publish } = useMessageStore.getState();
    for (let i = 0; i < 40; i++) addMessage("kick", 9, message(`m${i}`) as never);
    act(() => publish());
    const list = screen.getByTestId("chat-list");
    const jump = screen.getByLabelText("Jump to latest");
    const report = (offset: number) =>
      act(() => {
        list.scrollTop = offset;
        list.dispatchEvent(new Event("scroll"));
      });
    // Falls of the offset far from the bottom (8,600) that no input caused leave the column following.
    for (const offset of [8000, 3000, 1000]) report(offset);
    expect(jump.className).toContain("opacity-0");
    // The user's wheel: the second report away from the bottom after one that moved up pauses it.
    list.dispatchEvent(new WheelEvent("wheel", { deltaY: -120 }));
    report(900);
    expect(jump.className).toContain("opacity-0");
    report(800);
    expect(jump.className).toContain("opacity-100");
  });

  it("sends the text as typed, clears the box at once and swallows a refused send", async () => {
    const sent: string[] = [];
    let refuse!: (reason: unknown) => void;
    useConnectionStore.getState().setConnection("9", "kick", {
      on() {},
      off() {},
      sendMessage: (text: string) => {
        sent.push(text);
        return new Promise((_, reject) => (refuse = reject));
      },
    });
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    render(<ChatColumn channel={channel} />);
    const box = screen.getByPlaceholderText("Send a message") as HTMLInputElement;
    fireEvent.change(box, { target: { value: "  hi there " } });
    fireEvent.keyDown(box, { key: "Enter" });
    expect(box.value).toBe("");
    fireEvent.click(screen.getByLabelText("Send"));
    expect(sent).toEqual(["  hi there ", ""]);
    await act(async () => refuse(new Error("Failed to send message")));
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });
});
