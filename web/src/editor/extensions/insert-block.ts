/** Inserting a block the way the slash menu does: the block, then an empty paragraph to keep writing in. */
import { Selection, type Command } from "@milkdown/kit/prose/state";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

/** Replaces the selection with the block `makeNode` builds, adds an empty paragraph after it and moves the cursor into that paragraph. */
export function insertBlockWithParagraph(makeNode: () => ProseNode): Command {
  return (state, dispatch) => {
    const paragraph = state.schema.nodes.paragraph;
    if (!paragraph) return false;
    if (!dispatch) return true;
    const tr = state.tr.replaceSelectionWith(makeNode());
    // The selection lands on the node itself (a node selection) or just after it; its end is after the node.
    const at = tr.selection.to;
    tr.insert(at, paragraph.create());
    const target = Selection.findFrom(tr.doc.resolve(at), 1, true);
    if (target) tr.setSelection(target);
    dispatch(tr.scrollIntoView());
    return true;
  };
}
