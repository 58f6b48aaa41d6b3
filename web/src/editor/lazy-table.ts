/**
 * Tables of the formatted editor drawn as plain markup until they are used.
 * The library's table view mounts a framework app with its handles and
 * buttons per table, which at hundreds of tables dominates opening a large
 * document. A table becomes the full view when the pointer comes over it or
 * the selection enters it, and stays so.
 */
import { $prose, $view } from "@milkdown/kit/utils";
import { tableSchema } from "@milkdown/kit/preset/gfm";
import { TableNodeView } from "@milkdown/kit/component/table-block";
import { Plugin, PluginKey, type Selection, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView, type NodeView, type NodeViewConstructor } from "@milkdown/kit/prose/view";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

const liveTables = new PluginKey<DecorationSet>("penrill-live-tables");
const liveSpec = { liveTable: true };

const isLive = (decorations: readonly Decoration[]) => decorations.some((deco) => deco.spec.liveTable === true);

/** The start of the table around `selection`, if any. */
function tableAtSelection(selection: Selection): number | null {
  const { $from } = selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    if ($from.node(depth).type.name === "table") return $from.before(depth);
  }
  const after = $from.nodeAfter;
  return after?.type.name === "table" && selection.from + after.nodeSize === selection.to ? $from.pos : null;
}

function markLive(set: DecorationSet, doc: ProseNode, at: number | null): DecorationSet {
  if (at === null) return set;
  const node = doc.nodeAt(at);
  if (!node || node.type.name !== "table" || set.find(at, at + node.nodeSize, (spec) => spec.liveTable).some((deco) => deco.from === at)) return set;
  return set.add(doc, [Decoration.node(at, at + node.nodeSize, {}, liveSpec)]);
}

/** Keeps the set of tables that show the full view: those the pointer or selection has reached. */
export const liveTablePlugin = $prose(
  () =>
    new Plugin<DecorationSet>({
      key: liveTables,
      state: {
        init: (_, state) => markLive(DecorationSet.empty, state.doc, tableAtSelection(state.selection)),
        apply(tr: Transaction, set) {
          let next = set.map(tr.mapping, tr.doc);
          const pointed = tr.getMeta(liveTables) as number | undefined;
          if (pointed !== undefined) next = markLive(next, tr.doc, pointed);
          if (tr.selectionSet || tr.docChanged) next = markLive(next, tr.doc, tableAtSelection(tr.selection));
          return next;
        },
      },
      props: {
        decorations: (state) => liveTables.getState(state),
      },
    }),
);

/** The library's markup of a table without its handles, so the theme draws it the same. */
class PlainTable implements NodeView {
  dom: HTMLElement;
  contentDOM: HTMLElement;

  constructor(
    private node: ProseNode,
    view: EditorView,
    getPos: () => number | undefined,
  ) {
    const doc = view.dom.ownerDocument;
    this.dom = doc.createElement("div");
    this.dom.className = "milkdown-table-block";
    const inner = doc.createElement("div");
    const wrapper = doc.createElement("div");
    wrapper.className = "table-wrapper";
    const table = doc.createElement("table");
    table.className = "children";
    this.contentDOM = doc.createElement("tbody");
    this.contentDOM.className = "content-dom";
    this.contentDOM.dataset.contentDom = "true";
    table.append(this.contentDOM);
    wrapper.append(table);
    inner.append(wrapper);
    this.dom.append(inner);
    this.dom.addEventListener(
      "pointerenter",
      () => {
        const pos = getPos();
        if (pos !== undefined && view.editable) view.dispatch(view.state.tr.setMeta(liveTables, pos).setMeta("addToHistory", false));
      },
      { once: true },
    );
  }

  update(node: ProseNode, decorations: readonly Decoration[]) {
    if (node.type !== this.node.type || isLive(decorations)) return false;
    this.node = node;
    return true;
  }

  ignoreMutation(mutation: { type: string; target: Node }) {
    return mutation.type !== "selection" && !this.contentDOM.contains(mutation.target);
  }
}

/**
 * The library's full table view, with clicks in a cell left to the editor: the library's own
 * handling selects the cell's paragraph as a node, so no caret shows and the next letter
 * typed replaces the cell's text.
 */
class CaretTable extends TableNodeView {
  stopEvent(event: Event) {
    const target = event.target;
    const pressed = event.type === "mousedown" || event.type === "pointerdown";
    if (pressed && target instanceof Element && target.closest("td, th") && !target.closest("button")) return false;
    return super.stopEvent(event);
  }
}

/** Draws a table plainly until it is live, then as the library's full table view. */
export const lazyTableView = $view(tableSchema.node, (ctx): NodeViewConstructor => (node, view, getPos, decorations) =>
  isLive(decorations) ? new CaretTable(ctx, node, view, getPos) : new PlainTable(node, view, getPos),
);

export const lazyTable = [liveTablePlugin, lazyTableView].flat();
