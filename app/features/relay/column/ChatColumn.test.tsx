// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  type RelayChannel,
  useConnectionStore,
  useMessageStore,
  useNoticeStore,
} from "~/features/relay/stores/useRelayStore";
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
  vi.unstubAllGlobals();
  cleanup();
  useMessageStore.setState({ messageHistory: new Map() });
  useConnectionStore.setState({ connections: new Map() });
  useNoticeStore.setState({ notices: new Map() });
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

  it("draws about the rows that fit once it has measured some, however far they are from the first guess", async () => {
    // Rows of 100 px in a 400 px view, five times the 20 px the list guesses before it has measured one. The
    // browser reports a row's size once it is laid out.
    const size = (element: Element) => ((element as HTMLElement).dataset.seq === undefined ? 400 : 100);
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
      return size(this);
    });
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockImplementation(function (this: HTMLElement) {
      return parseFloat((this.firstElementChild as HTMLElement | null)?.style.height ?? "") || 0;
    });
    // The browser reports the sizes of what it observes once that is first laid out and after each drawing.
    const observed = new Map<Element, Set<ResizeObserverCallback>>();
    const report = (target: Element, callback: ResizeObserverCallback) =>
      callback([{ target, borderBoxSize: [{ blockSize: size(target), inlineSize: 400 }] } as never], {} as never);
    const reportSizes = () => {
      for (const [target, callbacks] of observed) for (const callback of callbacks) report(target, callback);
    };
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(private readonly callback: ResizeObserverCallback) {}
        observe(target: Element) {
          observed.set(target, (observed.get(target) ?? new Set()).add(this.callback));
          queueMicrotask(() => report(target, this.callback));
        }
        unobserve(target: Element) {
          observed.get(target)?.delete(this.callback);
        }
        disconnect() {
          for (const callbacks of observed.values()) callbacks.delete(this.callback);
        }
      },
    );
    render(<ChatColumn channel={channel} />);
    const list = screen.getByTestId("chat-list");
    const { addMessage, publish } = useMessageStore.getState();
    // A drawing, and the scroll report of its jump to the latest row.
    const drawing = async (from: number) => {
      for (let i = from; i < from + 40; i++) addMessage("kick", 9, message(`m${i}`) as never);
      await act(async () => publish());
      await act(async () => reportSizes());
      await act(async () => list.dispatchEvent(new Event("scroll")));
    };
    await drawing(0);
    let drawn = 0;
    const rows = new MutationObserver((records) => {
      for (const record of records)
        drawn += [...record.addedNodes].filter((node) => node instanceof HTMLElement && node.dataset.seq).length;
    });
    rows.observe(list, { childList: true, subtree: true });
    await drawing(40);
    rows.disconnect();
    expect(list.scrollTop).toBe(list.scrollHeight);
    // The four rows in view and three more on each side, drawn at most twice on the way to the bottom: not the
    // forty or so that 20 px rows would take to fill it.
    expect(drawn).toBeLessThan(20);
    expect(screen.getByText("text of m79")).toBeTruthy();
  });

  it("sends the text as typed, clears the box at once and shows a refused send's reason in the column", async () => {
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
    await act(async () => refuse(new Error('Failed to send message: {\n  "message": "Unauthorized"\n}')));
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
    // One line, no message of the store's.
    expect(screen.getByText('Not sent: Failed to send message: { "message": "Unauthorized" }')).toBeTruthy();
    expect(useMessageStore.getState().messageHistory.size).toBe(0);
  });

  it("says a send went nowhere when the column's channel was never joined", () => {
    render(<ChatColumn channel={channel} />);
    fireEvent.keyDown(screen.getByPlaceholderText("Send a message"), { key: "Enter" });
    expect(screen.getByText("Not sent: the channel is not joined")).toBeTruthy();
  });
});
