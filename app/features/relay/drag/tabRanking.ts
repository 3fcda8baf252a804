// Where a dragged tab chip would land: a ranking of every chip by distance, recomputed at each move, that
// keeps its target until the dragged chip's centre leaves the target by more than its own size plus 16 px.
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface RankEntry {
  id: string;
  distance: number;
  hovered: boolean;
}

export interface ChipBoxes {
  id: string;
  // Its place in the strip, without the shift a drag gives it.
  resting: Box;
  // Where it is drawn now.
  displayed: Box;
}

export interface RankInput {
  draggedId: string;
  // The dragged chip's current box: its starting box moved by the pointer's travel.
  dragged: Box;
  chips: ChipBoxes[];
  pointer: Point | null;
  // The first ranking of this drag (empty until there is one) and the one before this evaluation.
  opening: RankEntry[];
  previous: RankEntry[];
}

export const centre = (box: Box): Point => ({ x: box.left + box.width / 2, y: box.top + box.height / 2 });

const strictlyInside = (point: Point, box: Box) =>
  point.x > box.left && point.x < box.left + box.width && point.y > box.top && point.y < box.top + box.height;

export function rankTargets({ draggedId, dragged, chips, pointer, opening, previous }: RankInput): RankEntry[] {
  const c = centre(dragged);
  const referenceId =
    opening.length === 0 ? draggedId : previous[opening.findIndex((entry) => entry.id === draggedId)]?.id;
  const reference = chips.find((chip) => chip.id === referenceId) ?? chips.find((chip) => chip.id === draggedId);
  const r = reference ? centre(reference.resting) : c;
  const far = Math.abs(r.x - c.x) > dragged.width + 16 || Math.abs(r.y - c.y) > dragged.height + 16;
  const from = far ? c : r;
  return chips
    .map((chip) => {
      const own = centre(chip.resting);
      return {
        id: chip.id,
        distance: Math.hypot(own.x - from.x, own.y - from.y),
        hovered: chip.id !== draggedId && pointer !== null && strictlyInside(pointer, chip.displayed),
      };
    })
    .sort((a, b) => a.distance - b.distance);
}

export type DropDecision =
  { kind: "merge"; target: string; source: string } | { kind: "reorder"; from: number; to: number } | { kind: "none" };

// A drop onto a chip under the pointer merges; otherwise the top entry, when another chip, takes the place.
export function decideDrop(ranking: RankEntry[], draggedId: string, order: string[]): DropDecision {
  const hovered = ranking.find((entry) => entry.hovered);
  if (hovered) return { kind: "merge", target: draggedId, source: hovered.id };
  const target = ranking[0];
  if (!target || target.id === draggedId) return { kind: "none" };
  const from = order.indexOf(draggedId);
  const to = order.indexOf(target.id);
  return from < 0 || to < 0 ? { kind: "none" } : { kind: "reorder", from, to };
}

// The shift that puts each resting chip into the place it takes when the dragged one moves to the target's
// index; the dragged chip itself follows the pointer, so it gets none here.
export function displacedShifts(resting: ChipBoxes["resting"][], from: number, to: number): Point[] {
  const order = resting.map((_, i) => i);
  const [moved] = order.splice(from, 1);
  order.splice(to, 0, moved!);
  const shifts: Point[] = resting.map(() => ({ x: 0, y: 0 }));
  order.forEach((original, slot) => {
    if (original === from) return;
    shifts[original] = {
      x: resting[slot]!.left - resting[original]!.left,
      y: resting[slot]!.top - resting[original]!.top,
    };
  });
  return shifts;
}
