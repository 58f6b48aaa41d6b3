/**
 * Blinks the caret of the focused editor with a timer that stops after a while
 * without input, instead of an endless CSS animation: an animation that never
 * ends makes WebKitGTK composite a frame at every refresh, which costs whole
 * cores with software GL. The caret starts shown and still; it blinks from
 * the user's input on, and after `blinkForMs` of quiet stays shown, as GTK's
 * own text fields do.
 *
 * Each phase marks only the element that draws the caret (the formatted
 * editor's virtual cursor, a code block's cursor layer, or the focused text
 * field for the engine's own caret): a mark on the document root would restyle
 * the whole page twice a second, which grows with the document.
 */
import { caretLayerClass } from "./caret-layer";
import "./caret-blink.css";

/** How long the caret stays in each state while blinking (GTK's default blink is 1.2 s a cycle). */
export const blinkPhaseMs = 600;
/** How long the caret keeps blinking after the last input (GTK's default blink timeout). */
export const blinkForMs = 10000;
/** The attribute that hides a caret for the off phase of the blink. */
export const caretOffAttribute = "data-caret-off";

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

const isTextField = (element: Element) =>
  element instanceof HTMLTextAreaElement ||
  element instanceof HTMLInputElement ||
  (element instanceof HTMLElement && element.isContentEditable);

/** The element that draws the caret of the focused editor, if one does. */
function caretElement(doc: Document, timesNativeCaret: boolean): Element | null {
  const focused = doc.activeElement;
  if (!focused) return null;
  // CodeMirror draws its caret in a layer of its own editor, including inside a formatted document.
  const code = focused.closest(".cm-editor");
  if (code) return code.querySelector(".cm-cursorLayer");
  // The formatted editor draws its caret in a layer beside its editable element.
  if (focused.classList.contains("virtual-cursor-enabled")) {
    return focused.parentElement?.querySelector(`:scope > .${caretLayerClass} > .prosemirror-virtual-cursor`) ?? null;
  }
  return timesNativeCaret && isTextField(focused) ? focused : null;
}

/** Starts blinking the focused editor's caret; returns the stop function. */
export function startCaretBlink(doc: Document = document, options: CaretBlinkOptions = {}): () => void {
  const timesNativeCaret = options.timesNativeCaret ?? false;
  let phase: ReturnType<typeof setInterval> | null = null;
  let quiet: ReturnType<typeof setTimeout> | null = null;
  let hidden: Element | null = null;

  const show = () => {
    hidden?.removeAttribute(caretOffAttribute);
    hidden = null;
  };
  const toggle = () => {
    if (hidden) return show();
    // Looked up each phase: focus may move, and editors may redraw their caret element.
    hidden = caretElement(doc, timesNativeCaret);
    hidden?.setAttribute(caretOffAttribute, "");
  };
  const settle = () => {
    if (phase !== null) clearInterval(phase);
    if (quiet !== null) clearTimeout(quiet);
    phase = quiet = null;
    show();
  };
  const restart = () => {
    show();
    if (phase !== null) clearInterval(phase);
    phase = setInterval(toggle, blinkPhaseMs);
    if (quiet !== null) clearTimeout(quiet);
    quiet = setTimeout(settle, blinkForMs);
  };

  for (const name of restartingEvents) doc.addEventListener(name, restart, true);
  const view = doc.defaultView;
  view?.addEventListener("blur", settle);

  return () => {
    for (const name of restartingEvents) doc.removeEventListener(name, restart, true);
    view?.removeEventListener("blur", settle);
    settle();
  };
}
