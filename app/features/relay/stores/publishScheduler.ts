// When the message store publishes what was appended: at the next animation frame, or after about 250 ms
// when no frame comes (the window is hidden and frames stop), whichever is first. Tests pass their own.
export type PublishScheduler = (publish: () => void) => void;

const FALLBACK_MS = 250;

export const nextFrame: PublishScheduler = (publish) => {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    if (frame !== undefined) cancelAnimationFrame(frame);
    publish();
  };
  const timer = setTimeout(once, FALLBACK_MS);
  const frame = typeof requestAnimationFrame === "function" ? requestAnimationFrame(once) : undefined;
};
