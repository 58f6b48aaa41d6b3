/**
 * Keeps the top-level blocks at both ends of the selection, and their
 * neighbours, always laid out. Blocks far from the view are skipped by the
 * layout (rich-editor.css); WebKit moved a caret put into such a block to the
 * block's start, so a jump to the end typed at the start of the last paragraph.
 * The class goes on before the editor puts the selection into the page.
 */
import { $prose } from "@milkdown/kit/utils";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type EditorState } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet } from "@milkdown/kit/prose/view";

/** The class of a block kept laid out for the selection. */
export const selectionBlockClass = "selection-block";

/** Start positions of the top-level blocks around the selection's ends, without repeats. */
export function selectionBlockStarts(doc: ProseNode, anchor: number, head: number): number[] {
  const starts = new Set<number>();
  for (const pos of [anchor, head]) {
    const $pos = doc.resolve(pos);
    let index = $pos.index(0);
    // Between two top-level blocks the position is the next one's start; at the very end, after the last.
    let start = $pos.depth > 0 ? $pos.before(1) : pos;
    if (index === doc.childCount) {
      if (index === 0) continue;
      index -= 1;
      start -= doc.child(index).nodeSize;
    }
    if (index > 0) starts.add(start - doc.child(index - 1).nodeSize);
    starts.add(start);
    if (index + 1 < doc.childCount) starts.add(start + doc.child(index).nodeSize);
  }
  return [...starts];
}

function decorations(state: EditorState): DecorationSet {
  const { doc, selection } = state;
  const found = selectionBlockStarts(doc, selection.anchor, selection.head).map((start) =>
    Decoration.node(start, start + doc.nodeAt(start)!.nodeSize, { class: selectionBlockClass }),
  );
  return DecorationSet.create(doc, found);
}

export const selectionBlocks = $prose(
  () =>
    new Plugin({
      key: new PluginKey("penrill-selection-blocks"),
      props: { decorations },
    }),
);
