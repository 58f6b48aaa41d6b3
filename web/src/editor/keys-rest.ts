/**
 * Work a key leaves behind (handing the text to the store, and what the store
 * then recounts and writes) waits until the keys rest, so that a run of keys
 * shares it: done per key, it grows with the document and a typist's next keys
 * queue behind it.
 */
import { afterNextFrame } from "./after-frame";

/**
 * How long no key may come after a key's frame before the keys count as
 * resting: longer than the gap between the keys of a typist at 8 keys a second.
 */
export const keyRestMs = 150;

/**
 * Longest a run of keys may hold its work, so that a crash in a long run loses
 * little. Not much shorter: a window that has fallen behind takes each key at
 * once after the last, and work forced into that run puts it further behind.
 */
export const longestHoldMs = 5000;

let keys = 0;
let watching = false;

function watchKeys() {
  if (watching || typeof window === "undefined") return;
  watching = true;
  const seen = () => {
    keys += 1;
  };
  // Input counts too: a key that composes text, a paste, a drop.
  window.addEventListener("keydown", seen, true);
  window.addEventListener("input", seen, true);
}

/**
 * Runs `task` once the keys rest: after the next frame, once `keyRestMs` have
 * passed with no key or input, or at the first frame after `longestHoldMs`.
 * A key that waits behind the page's work is taken before the rest's timer
 * ends, so it restarts the wait. Returns the function that cancels the task.
 */
export function whenKeysRest(task: () => void): () => void {
  watchKeys();
  const held = Date.now();
  let cancelStep = () => {};
  let cancelled = false;
  const afterFrame = () => {
    const from = keys;
    const timer = setTimeout(() => {
      if (keys === from || Date.now() - held >= longestHoldMs) {
        cancelStep = () => {};
        task();
      } else {
        cancelStep = afterNextFrame(afterFrame);
      }
    }, keyRestMs);
    cancelStep = () => clearTimeout(timer);
  };
  cancelStep = afterNextFrame(afterFrame);
  return () => {
    if (cancelled) return;
    cancelled = true;
    cancelStep();
  };
}
