import { describe, expect, it } from "vitest";
import { type Box, type ChipBoxes, decideDrop, displacedShifts, rankTargets, type RankEntry } from "./tabRanking";

// A strip of 128 px chips 4 px apart, 24 px high.
const slot = (i: number): Box => ({ left: i * 132, top: 0, width: 128, height: 24 });
const strip = (ids: string[]): ChipBoxes[] => ids.map((id, i) => ({ id, resting: slot(i), displayed: slot(i) }));
const moved = (box: Box, dx: number, dy = 0): Box => ({ ...box, left: box.left + dx, top: box.top + dy });
const ids = (ranking: RankEntry[]) => ranking.map((entry) => entry.id);

describe("tab ranking", () => {
  const chips = strip(["a", "b", "c", "d"]);

  it("ranks from the dragged chip itself while near, and from the dragged box once far", () => {
    // Near: the reference is the dragged chip, so the order stays put even after 100 px.
    const near = rankTargets({
      draggedId: "b",
      dragged: moved(slot(1), 100),
      chips,
      pointer: null,
      opening: [],
      previous: [],
    });
    expect(ids(near)).toEqual(["b", "a", "c", "d"]);
    // Far: 145 px > 128 + 16, so the chips are ranked by their distance to the dragged box's centre.
    const far = rankTargets({
      draggedId: "b",
      dragged: moved(slot(1), 145),
      chips,
      pointer: null,
      opening: [],
      previous: [],
    });
    expect(ids(far)[0]).toBe("c");
    expect(far[0]!.distance).toBeCloseTo(13);
    // Vertically far: more than 24 + 16 px.
    const below = rankTargets({
      draggedId: "a",
      dragged: moved(slot(0), 0, 41),
      chips,
      pointer: null,
      opening: [],
      previous: [],
    });
    expect(below[0]!.distance).toBeCloseTo(41);
  });

  it("keeps the target while the dragged chip stays within its size plus 16 px of it (sticky)", () => {
    const opening = rankTargets({ draggedId: "a", dragged: slot(0), chips, pointer: null, opening: [], previous: [] });
    const toC = rankTargets({
      draggedId: "a",
      dragged: moved(slot(0), 270),
      chips,
      pointer: null,
      opening,
      previous: opening,
    });
    expect(ids(toC)[0]).toBe("c");
    // Back 140 px towards b: within 144 of c's centre, so c stays the target.
    const stay = rankTargets({
      draggedId: "a",
      dragged: moved(slot(0), 130),
      chips,
      pointer: null,
      opening,
      previous: toC,
    });
    expect(ids(stay)[0]).toBe("c");
    // Further back: now far from c, the nearest to the dragged box wins.
    const back = rankTargets({
      draggedId: "a",
      dragged: moved(slot(0), 100),
      chips,
      pointer: null,
      opening,
      previous: stay,
    });
    expect(ids(back)[0]).toBe("b");
  });

  it("hovers only a chip other than the dragged one with the pointer strictly inside its displayed box", () => {
    // a is dragged towards index 2: b and c are drawn one place to the left, a under the pointer.
    const rank = (x: number, y = 12) => {
      const dragged = moved(slot(0), x - 64);
      const shifted = chips.map((chip) =>
        chip.id === "a"
          ? { ...chip, displayed: dragged }
          : chip.id === "d"
            ? chip
            : { ...chip, displayed: moved(chip.resting, -132) },
      );
      return rankTargets({ draggedId: "a", dragged, chips: shifted, pointer: { x, y }, opening: [], previous: [] })
        .filter((entry) => entry.hovered)
        .map((entry) => entry.id);
    };
    expect(rank(50)).toEqual(["b"]); // never a, though the pointer is always inside it
    expect(rank(140)).toEqual(["c"]); // c is drawn where b rests
    expect(rank(128)).toEqual([]); // on b's right edge
    expect(rank(140, 24)).toEqual([]); // on the bottom edge
    expect(rank(300)).toEqual([]); // c rests here but is drawn elsewhere
  });
});

describe("drop decision", () => {
  const entry = (id: string, hovered = false): RankEntry => ({ id, distance: 0, hovered });
  it.each<[string, RankEntry[], ReturnType<typeof decideDrop>]>([
    [
      "hovered merges into the dragged tab",
      [entry("c"), entry("b", true), entry("d", true)],
      { kind: "merge", target: "a", source: "b" },
    ],
    ["another top entry reorders", [entry("c"), entry("a")], { kind: "reorder", from: 0, to: 2 }],
    ["the dragged chip on top does nothing", [entry("a"), entry("b")], { kind: "none" }],
    ["an empty ranking does nothing", [], { kind: "none" }],
  ])("%s", (_, ranking, decision) => {
    expect(decideDrop(ranking, "a", ["a", "b", "c", "d"])).toEqual(decision);
  });

  it("moves the chips between into the places they take", () => {
    const resting = [0, 1, 2, 3].map(slot);
    expect(displacedShifts(resting, 0, 2).map((shift) => shift.x)).toEqual([0, -132, -132, 0]);
    expect(displacedShifts(resting, 3, 1).map((shift) => shift.x)).toEqual([0, 132, 132, 0]);
  });
});
