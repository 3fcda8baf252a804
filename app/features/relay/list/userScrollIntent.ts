// Tells a scroll the user makes from one the program or the virtual list makes: a scroll report counts as
// the user's while a wheel, a key, a touch or a drag of the scroller's own bar (a press on the scroller
// itself, not on a row) is under way, or shortly after one, while smooth scrolling still moves the view.
const AFTER_INPUT_MS = 300;

export function watchUserScrolls(element: HTMLElement): { byUser: () => boolean; stop: () => void } {
  let until = 0;
  let held = false;
  const touched = () => {
    until = performance.now() + AFTER_INPUT_MS;
  };
  const press = (event: PointerEvent) => {
    if (event.target !== element) return;
    held = true;
    touched();
  };
  const hold = () => {
    held = true;
    touched();
  };
  const release = () => {
    if (!held) return;
    held = false;
    touched();
  };
  const own: [string, EventListener][] = [
    ["wheel", touched],
    ["keydown", touched],
    ["touchstart", hold],
    ["touchmove", touched],
    ["pointerdown", press as EventListener],
  ];
  const everywhere: [string, EventListener][] = [
    ["touchend", release],
    ["touchcancel", release],
    ["pointerup", release],
    ["pointercancel", release],
  ];
  for (const [name, listener] of own) element.addEventListener(name, listener, { passive: true });
  for (const [name, listener] of everywhere) window.addEventListener(name, listener, { passive: true });
  return {
    byUser: () => held || performance.now() < until,
    stop: () => {
      for (const [name, listener] of own) element.removeEventListener(name, listener);
      for (const [name, listener] of everywhere) window.removeEventListener(name, listener);
    },
  };
}
