/**
 * Blinks the editors' drawn carets with a timer that stops after a while
 * without input, instead of an endless CSS animation: an animation that never
 * ends makes WebKitGTK composite a frame at every refresh, which costs whole
 * cores with software GL. The caret starts shown and still; it blinks from
 * the user's input on, and after `blinkForMs` of quiet stays shown, as GTK's
 * own text fields do.
 */
import "./caret-blink.css";

/** How long the caret stays in each state while blinking (GTK's default blink is 1.2 s a cycle). */
export const blinkPhaseMs = 600;
/** How long the caret keeps blinking after the last input (GTK's default blink timeout). */
export const blinkForMs = 10000;

// Only the user's own input starts the blink: focus and selection also change
// when the page restores a session at start-up, and a blink nobody looks at
// would keep the idle window busy for its whole blinking time.
const restartingEvents = ["keydown", "pointerdown", "input", "compositionend"] as const;

/** How the page's blink is applied. */
export interface CaretBlinkOptions {
  /**
   * True where the host keeps the engine's own caret solid (the desktop window):
   * the page then blinks the native caret of text fields too.
   */
  timesNativeCaret?: boolean;
}

/** Starts the page-wide caret blink on `root`'s `data-caret`; returns the stop function. */
export function startCaretBlink(root: HTMLElement = document.documentElement, options: CaretBlinkOptions = {}): () => void {
  const doc = root.ownerDocument;
  if (options.timesNativeCaret) root.dataset.nativeCaret = "timed";
  let phase: ReturnType<typeof setInterval> | null = null;
  let quiet: ReturnType<typeof setTimeout> | null = null;

  const settle = () => {
    if (phase !== null) clearInterval(phase);
    phase = null;
    root.dataset.caret = "on";
  };
  const restart = () => {
    root.dataset.caret = "on";
    if (phase !== null) clearInterval(phase);
    phase = setInterval(() => {
      root.dataset.caret = root.dataset.caret === "on" ? "off" : "on";
    }, blinkPhaseMs);
    if (quiet !== null) clearTimeout(quiet);
    quiet = setTimeout(settle, blinkForMs);
  };

  for (const name of restartingEvents) doc.addEventListener(name, restart, true);
  const view = doc.defaultView;
  view?.addEventListener("blur", settle);
  settle();

  return () => {
    for (const name of restartingEvents) doc.removeEventListener(name, restart, true);
    view?.removeEventListener("blur", settle);
    if (phase !== null) clearInterval(phase);
    if (quiet !== null) clearTimeout(quiet);
    delete root.dataset.caret;
    delete root.dataset.nativeCaret;
  };
}
