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
  const channel = typeof MessageChannel === "function" ? new MessageChannel() : null;
  const run = () => {
    if (done) return;
    cancel();
    task();
  };
  const limit = setTimeout(run, frameWaitLimitMs);
  // A message posted from the frame's callback is taken once that frame is drawn,
  // after what the page queued before it and without a timer's clamping.
  if (channel) channel.port1.onmessage = run;
  if (typeof requestAnimationFrame === "function") {
    frame = requestAnimationFrame(() => (channel ? channel.port2.postMessage(null) : setTimeout(run, 0)));
  }
  function cancel() {
    done = true;
    clearTimeout(limit);
    if (frame && typeof cancelAnimationFrame === "function") cancelAnimationFrame(frame);
    channel?.port1.close();
  }
  return cancel;
}
