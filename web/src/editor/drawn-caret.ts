/**
 * The formatted editor's drawn caret, placed once per frame. Crepe's virtual
 * cursor places its element after every view update and again on every
 * selection change, each time reading the layout right after a write (and
 * restarting an animation that caret-blink.ts has turned off), so each key
 * laid the whole document out two or three times more. This keeps the
 * library's plugin (its classes, its look and its arrow keys) and replaces the
 * placing: all reads first, in the frame, then the writes that changed.
 *
 * The library draws its caret as a widget at the start of the document, inside
 * the editable element, whose blocks are then the caret's siblings: every move
 * of the caret (and every blink) laid out that element again, a pass over all
 * of its blocks. Here the caret is drawn in a layer of its own beside the
 * editable element, where a move lays out that layer alone; the stylesheet
 * rules that draw it address it there (editor-cursors.css).
 */
import { Mark, type ResolvedPos } from "@milkdown/kit/prose/model";
import { Plugin, type EditorState } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { createVirtualCursor } from "prosemirror-virtual-cursor";
import { caretLayerClass } from "./caret-layer";
import "./drawn-caret.css";

const caretClass = "prosemirror-virtual-cursor";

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

/** Whether the library draws a caret for the state: an empty text selection. */
const showsCaret = (state: EditorState) => "$cursor" in state.selection && state.selection.empty;

/** Where the caret goes in its layer for the view's selection; null where it is not drawn. */
function placement(view: EditorView, layer: HTMLElement): Placement | null {
  const { state } = view;
  const { selection } = state;
  if (!showsCaret(state)) return null;
  const dom = getSelection();
  if (!dom || dom.rangeCount === 0) return null;
  const range = dom.getRangeAt(0).cloneRange();
  range.collapse(selection.$head === selection.$from);
  const rects = range.getClientRects();
  let rect: { top: number; bottom: number; left: number } | null = rects.length ? rects[rects.length - 1] : null;
  if (!rect || !(rect.bottom - rect.top)) rect = view.coordsAtPos(selection.head);
  const origin = layer.getBoundingClientRect();

  let className = caretClass;
  const $pos = selection.$head;
  const [before, after] = marksAround($pos);
  const marks = state.storedMarks || $pos.marks();
  if (before && after && !Mark.sameSet(before, after)) {
    if (Mark.sameSet(before, marks)) className += " prosemirror-virtual-cursor-left";
    else if (Mark.sameSet(after, marks)) className += " prosemirror-virtual-cursor-right";
  }
  return {
    className,
    height: `${rect.bottom - rect.top}px`,
    left: `${rect.left - origin.left}px`,
    top: `${rect.top - origin.top}px`,
  };
}

/** Writes only what changed, so an unchanged caret dirties nothing. */
function place(cursor: HTMLElement, next: Placement): void {
  if (cursor.className !== next.className) cursor.className = next.className;
  const { style } = cursor;
  if (style.height !== next.height) style.height = next.height;
  if (style.left !== next.left) style.left = next.left;
  if (style.top !== next.top) style.top = next.top;
  if (cursor.hidden) cursor.hidden = false;
}

function framedCaret(library: Plugin): Plugin {
  // The library's own widget is left out: the caret is drawn in the layer instead.
  const { decorations: _widget, ...props } = library.spec.props ?? {};
  return new Plugin({
    ...library.spec,
    props,
    view(view) {
      const doc = view.dom.ownerDocument;
      const layer = doc.createElement("div");
      layer.className = caretLayerClass;
      layer.setAttribute("aria-hidden", "true");
      const cursor = layer.appendChild(doc.createElement("div"));
      cursor.className = caretClass;
      cursor.hidden = true;
      // After the editable element, where the stylesheet's rules for the caret find it.
      const mount = () => {
        if (!layer.parentNode && view.dom.parentNode) view.dom.after(layer);
      };
      mount();
      let frame = 0;
      const update = () => {
        frame = 0;
        if (view.isDestroyed) return;
        mount();
        const next = placement(view, layer);
        if (next) place(cursor, next);
        else if (!cursor.hidden) cursor.hidden = true;
      };
      const schedule = () => {
        // A range or a selected node has no caret: hidden at once, as the library's widget went.
        if (!showsCaret(view.state) && !cursor.hidden) cursor.hidden = true;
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
          layer.remove();
        },
      };
    },
  });
}

/**
 * The library's caret, as Crepe makes it, drawn in a layer of its own and placed once per
 * frame; it stands in for Crepe's, which the editor is configured without.
 */
export const drawnCaret = $prose(() => framedCaret(createVirtualCursor({ skipWarning: ["inlineCode"] })));
