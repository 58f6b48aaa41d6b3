/**
 * Keeps the reader's line in place while the text column changes width: the
 * text re-wraps, so the same scroll offset would show another part of it.
 */
import { scrollerOf } from "../editor/caret-place";

/** A collapsed range at the caret of the page's selection, when it lies inside `scroller` and in view. */
function caretInView(scroller: HTMLElement): Range | null {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0 || !scroller.contains(selection.focusNode)) return null;
  const range = document.createRange();
  range.setStart(selection.focusNode!, selection.focusOffset);
  const top = lineTop(range);
  if (top === null) return null;
  const view = scroller.getBoundingClientRect();
  return top >= view.top && top < view.bottom ? range : null;
}

/** A collapsed range at the first line of `column`'s text shown at the top of `scroller`. */
function topLine(scroller: HTMLElement, column: HTMLElement): Range | null {
  const view = scroller.getBoundingClientRect();
  if (!document.caretRangeFromPoint) return null;
  const box = column.getBoundingClientRect();
  const x = box.left + Math.min(48, box.width / 2);
  for (let y = Math.max(view.top, box.top) + 4; y < view.bottom; y += 12) {
    const range = document.caretRangeFromPoint(x, y);
    if (range && column.contains(range.startContainer)) return range;
  }
  return null;
}

/** The viewport height of a collapsed range's line, or null when it has no box. */
function lineTop(range: Range): number | null {
  const rect = range.getClientRects()[0] ?? range.getBoundingClientRect();
  if (rect && (rect.height > 0 || rect.top !== 0)) return rect.top;
  const element = range.startContainer instanceof Element ? range.startContainer : range.startContainer.parentElement;
  return element ? element.getBoundingClientRect().top : null;
}

/**
 * Notes where the caret's line (or, with the caret out of view, the top line)
 * of the formatted text shown in `stage` stands; the function returned scrolls
 * it back to that height once the page has been laid out anew.
 */
export function holdLine(stage: HTMLElement): () => void {
  // A text area keeps its lines whatever the width: wrapping is off.
  const column = stage.querySelector<HTMLElement>(".editor-frame:not([hidden]) .ProseMirror");
  const scroller = column && scrollerOf(column);
  if (!column || !scroller) return () => {};
  const range = caretInView(scroller) ?? topLine(scroller, column);
  const before = range ? lineTop(range) : null;
  return () => {
    if (!range || before === null) return;
    const after = lineTop(range);
    if (after !== null) scroller.scrollTop += after - before;
  };
}
