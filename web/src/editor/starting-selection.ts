/**
 * Where the cursor starts in a newly opened document. ProseMirror's default
 * selects a leading image, rule or page break as a node, so the first key
 * typed would replace it; the cursor starts in text instead.
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Selection, TextSelection } from "@milkdown/kit/prose/state";
import { GapCursor } from "@milkdown/kit/prose/gapcursor";

/** A text cursor at the start of the first text block, or a gap cursor before a leading block that holds no text. */
export function startingSelection(doc: ProseNode): Selection {
  const first = doc.firstChild;
  // The document accepts a paragraph anywhere at its top level, so a gap there is a valid place.
  if (first?.isAtom) return new GapCursor(doc.resolve(0));
  return Selection.findFrom(doc.resolve(0), 1, true) ?? TextSelection.create(doc, 0);
}
