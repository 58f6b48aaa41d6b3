/**
 * Heading ids. The opening document gets them before the view exists: filled
 * in after the first draw, one transaction over every heading would redraw
 * and lay out the whole document a second time before it is editable. After
 * that they are kept in step only when an edit touches a heading, instead of
 * walking every heading of the document on every keystroke.
 */
import { editorStateOptionsCtx } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import { headingIdGenerator } from "@milkdown/kit/preset/commonmark";
import { Fragment, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { changedRegion, hasNodeAt } from "./changed-region";

/** The id of the next heading whose generated id is `id`: from the second with the same id on, "-#" and its count. */
function uniqueId(seen: Map<string, number>, id: string): string {
  const count = (seen.get(id) ?? 0) + 1;
  seen.set(id, count);
  return count > 1 ? `${id}-#${count}` : id;
}

/**
 * `doc` with every non-empty heading's id set as the library's plugin sets it:
 * the generator's id, and from the second heading with the same id on, "-#" and its count.
 */
export function withHeadingIds(doc: ProseNode, idFor: (heading: ProseNode) => string): ProseNode {
  const seen = new Map<string, number>();
  const mend = (node: ProseNode): ProseNode => {
    if (node.type.name === "heading") {
      if (node.textContent.trim().length === 0) return node;
      const id = uniqueId(seen, idFor(node));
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

/** Sets every non-empty heading's id in one transaction kept out of the undo history; nothing when all are right. */
function syncIds(view: EditorView, idFor: (heading: ProseNode) => string): void {
  const tr = view.state.tr.setMeta("addToHistory", false);
  const seen = new Map<string, number>();
  view.state.doc.descendants((node, pos) => {
    if (node.type.name !== "heading") return !node.isTextblock;
    if (node.textContent.trim().length === 0) return false;
    const id = uniqueId(seen, idFor(node));
    if (node.attrs.id !== id) tr.setNodeMarkup(pos, undefined, { ...node.attrs, id });
    return false;
  });
  if (tr.docChanged) view.dispatch(tr);
}

/**
 * Keeps heading ids in step with their text, looking at the document only after edits that touch a heading.
 * Nothing runs when the view is made: the opening document already has its ids.
 */
export const syncHeadingIds = $prose((ctx) => {
  // An edit made while composing waits for the composition to end.
  let pending = false;
  const update = (view: EditorView) => {
    if (view.composing) {
      pending = true;
      return;
    }
    pending = false;
    syncIds(view, ctx.get(headingIdGenerator.key));
  };
  return new Plugin({
    key: new PluginKey("penrill-heading-ids"),
    view: () => ({
      update: (view, previous) => {
        const region = changedRegion(previous.doc, view.state.doc);
        if (!region) {
          if (pending) update(view);
          return;
        }
        const touched = hasNodeAt(previous.doc, region.before, "heading") || hasNodeAt(view.state.doc, region.after, "heading");
        if (touched || pending) update(view);
      },
    }),
  });
});
