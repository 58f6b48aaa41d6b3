/** Work that must not delay the frame a key is drawn in. */

/** Longest wait for a frame: a hidden window draws none. */
export const frameWaitLimitMs = 100;

/**
 * Runs `task` once, after the next frame is drawn (or within `frameWaitLimitMs`
 * when no frame comes). Returns the function that cancels it.
 */
export function afterNextFrame(task: () => void): () => void {
  let done = false;
  let frame = 0;
  let afterFrame: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    if (done) return;
    cancel();
    task();
  };
  const limit = setTimeout(run, frameWaitLimitMs);
  // A task queued from the frame's callback runs once that frame is drawn.
  if (typeof requestAnimationFrame === "function") frame = requestAnimationFrame(() => (afterFrame = setTimeout(run, 0)));
  function cancel() {
    done = true;
    clearTimeout(limit);
    if (afterFrame !== undefined) clearTimeout(afterFrame);
    if (frame && typeof cancelAnimationFrame === "function") cancelAnimationFrame(frame);
  }
  return cancel;
}
