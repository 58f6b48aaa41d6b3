/**
 * Keeps the numbers of ordered list items in step, and turns a bullet list
 * whose first item became numbered into a numbered list. Only lists in or
 * around the stretch an edit changed are looked at: the rest of the document
 * is the same nodes as before, already in step, and walking all of it cost
 * every keystroke time that grew with the document.
 */
import { Plugin, PluginKey, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { $prose } from "@milkdown/kit/utils";
import { changedRegion } from "./changed-region";

const label = (index: number, order: number) => `${index + order}.`;

/** Makes the items of the list at `pos` numbered ones with their numbers. */
function numberItems(tr: Transaction, list: ProseNode, pos: number, order: number): void {
  list.forEach((item, offset, index) => {
    if (item.type.name !== "list_item") return;
    const attrs = { ...item.attrs };
    let changed = false;
    if (attrs.listType !== "ordered") {
      attrs.listType = "ordered";
      changed = true;
    }
    if (attrs.label !== label(index, order)) {
      attrs.label = label(index, order);
      changed = true;
    }
    if (changed) tr.setNodeMarkup(pos + 1 + offset, undefined, attrs);
  });
}

const listOrderKey = new PluginKey("penrill-list-order");

/** The transaction that puts the lists the edits touched in step; null when they already are. */
export function listOrderFix(transactions: readonly Transaction[], before: EditorState, after: EditorState): Transaction | null {
  // Every change is looked at, pasted, dropped and undone ones too: a list they leave out of
  // step would otherwise show wrong numbers until the user types inside it. Only this plugin's
  // own fix needs no second look.
  if (transactions.every((tr) => tr.getMeta(listOrderKey))) return null;
  const region = changedRegion(before.doc, after.doc);
  if (!region) return null;
  const { doc, schema } = after;
  const tr = after.tr;
  // One position wider on each side, so that lists next to the change (joined, split, emptied) are seen.
  const from = Math.max(0, region.after.from - 1);
  const to = Math.min(doc.content.size, region.after.to + 1);
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name === "bullet_list") {
      const first = node.maybeChild(0);
      if (first?.type.name === "list_item" && first.attrs.listType === "ordered") {
        tr.setNodeMarkup(pos, schema.nodes.ordered_list, { spread: true });
        numberItems(tr, node, pos, 1);
      }
    } else if (node.type.name === "ordered_list") {
      numberItems(tr, node, pos, node.attrs.order ?? 1);
    }
    return !node.isTextblock;
  });
  return tr.docChanged ? tr.setMeta("addToHistory", false).setMeta(listOrderKey, true) : null;
}

/** The plugin over `listOrderFix`, in place of the library's walk over the whole document. */
export const keepListOrder = $prose(
  () => new Plugin({ key: listOrderKey, appendTransaction: listOrderFix }),
);
