/**
 * Gives the opening document its heading ids before the view exists. The
 * library fills them in from its view plugin, one transaction over every
 * heading after the first draw, which at thousands of headings redraws and
 * lays out the whole document a second time before it is editable. With the
 * ids already in place that plugin finds nothing to change.
 */
import { editorStateOptionsCtx } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import { headingIdGenerator } from "@milkdown/kit/preset/commonmark";
import { Fragment, type Node as ProseNode } from "@milkdown/kit/prose/model";

/**
 * `doc` with every non-empty heading's id set as the library's plugin sets it:
 * the generator's id, and from the second heading with the same id on, "-#" and its count.
 */
export function withHeadingIds(doc: ProseNode, idFor: (heading: ProseNode) => string): ProseNode {
  const seen = new Map<string, number>();
  const mend = (node: ProseNode): ProseNode => {
    if (node.type.name === "heading") {
      if (node.textContent.trim().length === 0) return node;
      let id = idFor(node);
      const count = (seen.get(id) ?? 0) + 1;
      seen.set(id, count);
      if (count > 1) id += `-#${count}`;
      return node.attrs.id === id ? node : node.type.create({ ...node.attrs, id }, node.content, node.marks);
    }
    // Headings live in blocks, never inside text.
    if (node.isTextblock || node.isLeaf) return node;
    let changed = false;
    const children: ProseNode[] = [];
    node.forEach((child) => {
      const mended = mend(child);
      if (mended !== child) changed = true;
      children.push(mended);
    });
    return changed ? node.copy(Fragment.from(children)) : node;
  };
  return mend(doc);
}

/** Sets the heading ids on the document the editor state starts from. */
export function headingIdsOnOpen(ctx: Ctx) {
  ctx.update(editorStateOptionsCtx, (override) => (options) => {
    const made = override(options);
    if (!made.doc) return made;
    return { ...made, doc: withHeadingIds(made.doc, ctx.get(headingIdGenerator.key)) };
  });
}
