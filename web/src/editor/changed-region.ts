/**
 * Where an edit changed a document. Plugins that keep something in step over
 * the whole document (heading ids, list numbers) look only here: everything
 * outside is the same nodes as before, so it is still in step.
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

export interface Span {
  from: number;
  to: number;
}

type Region = { readonly before: Readonly<Span>; readonly after: Readonly<Span> } | null;

// After an edit the plugins ask about the same two documents in turn, and each search
// walks the blocks before the change: the last answer is kept for the next one to ask.
let last: { before: ProseNode; after: ProseNode; region: Region } | null = null;

/** The stretch that differs, in the document before and in the one after; null when they are equal. */
export function changedRegion(before: ProseNode, after: ProseNode): Region {
  if (last?.before === before && last.after === after) return last.region;
  last = { before, after, region: findRegion(before, after) };
  return last.region;
}

function findRegion(before: ProseNode, after: ProseNode): Region {
  const start = after.content.findDiffStart(before.content);
  if (start === null) return null;
  const end = after.content.findDiffEnd(before.content);
  if (!end) return null;
  // Around repeated text the ends found from the front and from the back can cross;
  // the stretch between them still holds the change.
  return {
    before: { from: Math.min(start, end.b), to: Math.max(start, end.b) },
    after: { from: Math.min(start, end.a), to: Math.max(start, end.a) },
  };
}

/** Whether `doc` holds a node of type `name` overlapping or around `span`. */
export function hasNodeAt(doc: ProseNode, span: Span, name: string): boolean {
  let found = false;
  doc.nodesBetween(span.from, span.to, (node) => {
    if (found) return false;
    if (node.type.name === name) found = true;
    return !found && !node.isTextblock;
  });
  return found;
}
