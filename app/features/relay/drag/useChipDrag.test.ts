// @vitest-environment happy-dom
import type { Active, ClientRect, DragEndEvent, UniqueIdentifier } from "@dnd-kit/core";
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useChipDrag } from "./useChipDrag";

const store = vi.hoisted(() => ({ mergeTabs: vi.fn(), reorderTabs: vi.fn() }));
vi.mock("~/features/relay/stores/useRelayStore", () => ({ useRelayStore: { getState: () => store } }));

// A strip of 128 px chips 4 px apart, 24 px high.
const ORDER = ["a", "b", "c", "d"];
const rect = (left: number): ClientRect => ({ left, top: 0, width: 128, height: 24, right: left + 128, bottom: 24 });
const resting = new Map<UniqueIdentifier, ClientRect>(ORDER.map((id, i) => [id, rect(i * 132)]));

// One drag as dnd-kit drives the hook: the start, a collision check at each move, the drop.
function drag(hook: { current: ReturnType<typeof useChipDrag> }, id: string, moves: number[]) {
  const { context } = hook.current;
  const active = { id } as Active;
  act(() => context.onDragStart!({ active } as never));
  for (const dx of moves) {
    context.collisionDetection!({
      active,
      collisionRect: rect(ORDER.indexOf(id) * 132 + dx),
      droppableRects: resting,
      droppableContainers: [],
      pointerCoordinates: null,
    });
    act(() => hook.current.context.onDragMove!({ active } as never));
  }
  act(() => hook.current.context.onDragEnd!({ active } as DragEndEvent));
}

describe("useChipDrag", () => {
  it("ranks each drag afresh: a short drag after one that moved nothing reorders nothing", () => {
    const { result } = renderHook(() => useChipDrag(ORDER, false));
    drag(result, "b", [10, 20]);
    drag(result, "a", [10, 20]);
    expect(store.reorderTabs).not.toHaveBeenCalled();
    expect(store.mergeTabs).not.toHaveBeenCalled();
    // A drag past the rule's distance still reorders.
    drag(result, "a", [150, 160]);
    expect(store.reorderTabs).toHaveBeenCalledWith(0, 1);
  });
});
