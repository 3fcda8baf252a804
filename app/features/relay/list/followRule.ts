// Whether a chat column follows new messages, decided at each scroll report. The decision uses the
// direction of the report before this one, so one upward report alone never pauses the column. Only
// reports of the user's own scrolling count: the program's jumps and the virtual list's offset changes
// (rows above the view measured at other than their estimated size) neither pause nor resume it.
export interface FollowState {
  paused: boolean;
  movedUp: boolean;
  lastOffset: number;
}

export interface ScrollReport {
  offset: number;
  scrollSize: number;
  viewportSize: number;
  byUser: boolean;
}

export const initialFollow: FollowState = { paused: false, movedUp: false, lastOffset: 0 };

export function followStep(
  state: FollowState,
  { offset, scrollSize, viewportSize, byUser }: ScrollReport,
): FollowState {
  if (!byUser) return { paused: state.paused, movedUp: false, lastOffset: offset };
  const near = Math.abs(offset - scrollSize + viewportSize) <= 30;
  let { paused } = state;
  if (!state.movedUp && near) paused = false;
  if (state.movedUp && !near) paused = true;
  return { paused, movedUp: offset < state.lastOffset, lastOffset: offset };
}
