/**
 * The formatted editor's drawn caret, placed once per frame. Crepe's virtual
 * cursor places its element after every view update and again on every
 * selection change, each time reading the layout right after a write (and
 * restarting an animation that caret-blink.ts has turned off), so each key
 * laid the whole document out two or three times more. This keeps the
 * library's plugin (its element, classes, decorations and arrow keys) and
 * replaces only the placing: all reads first, in the frame, then the writes
 * that changed.
 *
 * The library also makes a new widget decoration for every state. The view
 * reuses a widget's element only for the same decoration object, so it made a
 * new widget each key and then rechecked the place of every block of the
 * document (and put back the class the placing takes off). Here the first
 * set is kept and given again while the library shows the caret.
 */
import { editorStateOptionsCtx } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import { Mark, type ResolvedPos } from "@milkdown/kit/prose/model";
import { Plugin, type EditorState } from "@milkdown/kit/prose/state";
import { DecorationSet, type DecorationSource, type EditorView } from "@milkdown/kit/prose/view";

const libraryKey = "prosemirror-virtual-cursor$";
const baseClass = "prosemirror-virtual-cursor prosemirror-virtual-cursor-animation";

/** The caret's place and look, as the library computes them. */
interface Placement {
  className: string;
  height: string;
  left: string;
  top: string;
}

function marksAround($pos: ResolvedPos): [readonly Mark[] | undefined, readonly Mark[] | undefined] {
  const index = $pos.index();
  const after = $pos.parent.maybeChild(index);
  let before = $pos.textOffset ? after : null;
  if (!before && index > 0) before = $pos.parent.maybeChild(index - 1);
  return [before?.marks, after?.marks];
}

const isTextSelection = (state: EditorState) => "$cursor" in state.selection;

/** Where the caret goes for the view's selection; null where the library leaves it as it is. */
function placement(view: EditorView): Placement | null {
  const { state } = view;
  const { selection } = state;
  if (!isTextSelection(state)) return null;
  const dom = getSelection();
  if (!dom || dom.rangeCount === 0) return null;
  const range = dom.getRangeAt(0).cloneRange();
  range.collapse(selection.$head === selection.$from);
  const rects = range.getClientRects();
  let rect: { top: number; bottom: number; left: number } | null = rects.length ? rects[rects.length - 1] : null;
  if (!rect || !(rect.bottom - rect.top)) rect = view.coordsAtPos(selection.head);
  const editor = view.dom.getBoundingClientRect();

  let className = baseClass;
  const $pos = selection.$head;
  const [before, after] = marksAround($pos);
  const marks = state.storedMarks || $pos.marks();
  if ((selection as { $cursor?: unknown }).$cursor && before && after && !Mark.sameSet(before, after)) {
    if (Mark.sameSet(before, marks)) className += " prosemirror-virtual-cursor-left";
    else if (Mark.sameSet(after, marks)) className += " prosemirror-virtual-cursor-right";
  }
  return {
    className,
    height: `${rect.bottom - rect.top}px`,
    left: `${rect.left - editor.left}px`,
    top: `${rect.top - editor.top}px`,
  };
}

/** Writes only what changed, so an unchanged caret dirties nothing. */
function place(cursor: HTMLElement, next: Placement): void {
  if (cursor.className !== next.className) cursor.className = next.className;
  const { style } = cursor;
  if (style.height !== next.height) style.height = next.height;
  if (style.left !== next.left) style.left = next.left;
  if (style.top !== next.top) style.top = next.top;
}

/** The library's caret element: the widget its decorations put at the start of the document. */
function caretElement(library: Plugin, view: EditorView): HTMLElement | null {
  const decorations = library.props.decorations?.call(library, view.state);
  const found = decorations instanceof DecorationSet ? decorations.find(0, 0) : [];
  const widget = found[0] as { type?: { toDOM?: unknown } } | undefined;
  return widget?.type?.toDOM instanceof HTMLElement ? widget.type.toDOM : null;
}

/**
 * The library's decorations, made once and then given again while it shows the
 * caret: its one widget sits at the start of the document, outside every block,
 * so the same set fits every later document (making it walks all the blocks).
 */
function keptWidget(library: Plugin): (state: EditorState) => DecorationSource | null | undefined {
  let kept: DecorationSet | null = null;
  return (state) => {
    if (kept) return isTextSelection(state) && state.selection.empty ? kept : null;
    const made = library.props.decorations?.call(library, state);
    if (made instanceof DecorationSet) kept = made;
    return made;
  };
}

function framedCaret(library: Plugin): Plugin {
  return new Plugin({
    ...library.spec,
    props: { ...library.spec.props, decorations: keptWidget(library) },
    view(view) {
      const doc = view.dom.ownerDocument;
      let cursor: HTMLElement | null = null;
      let frame = 0;
      const update = () => {
        frame = 0;
        if (view.isDestroyed) return;
        cursor ??= caretElement(library, view);
        const next = cursor ? placement(view) : null;
        if (cursor && next) place(cursor, next);
      };
      const schedule = () => {
        if (frame === 0) frame = requestAnimationFrame(update);
      };
      // After a resize the layout is fresh, so placing at once costs no extra layout.
      const resized = typeof ResizeObserver === "function" ? new ResizeObserver(update) : null;
      resized?.observe(view.dom);
      doc.addEventListener("selectionchange", schedule);
      schedule();
      return {
        update: schedule,
        destroy() {
          if (frame !== 0) cancelAnimationFrame(frame);
          doc.removeEventListener("selectionchange", schedule);
          resized?.disconnect();
        },
      };
    },
  });
}

/** Configures the editor to place the library's drawn caret once per frame. */
export function placeCaretPerFrame(ctx: Ctx): void {
  ctx.update(editorStateOptionsCtx, (previous) => (options) => {
    const made = previous(options);
    const plugins = made.plugins?.map((plugin) =>
      (plugin.spec.key as { key?: string } | undefined)?.key === libraryKey ? framedCaret(plugin) : plugin,
    );
    return { ...made, plugins };
  });
}
